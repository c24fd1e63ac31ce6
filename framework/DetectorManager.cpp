#include "DetectorManager.h"

#include <TChain.h>
#include <TTreeReader.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "AtomicFile.h"
#ifdef QEL_BULK_BLOCKS
#include "BlockBinner.h"
#endif
#include "BranchCheck.h"
#include "BranchExpression.h"
#include "ChainRecord.h"
#include "DetectorConfiguration.h"
#include "EntrySource.h"
#include "EntryWeight.h"
#include "Errors.h"
#include "ExpressionBlock.h"
#include "InputWarnings.h"
#include "LibraryMessageFilter.h"
#include "NumericBranchValue.h"
#include "QelOptionManager.h"
#include "ReadingStatus.h"
#include "ResultsRootFile.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"

namespace QelL {

namespace {

constexpr const char* kWarning = "qelefficiency: warning: ";

// What the definitions ask of the input: each branch in each of its roles, once,
// with the first line that asked for it; and, for the detector list, the
// flange's branch (or the branches of its expression) and the crystal's.
std::vector<qel::BranchRequest> branch_requests(
    const std::vector<qel::EfficiencyDefinition>& definitions, const std::string& detector_file,
    const qel::RunSettings& settings) {
  std::vector<qel::BranchRequest> requests;
  const auto add = [&](const std::string& branch, qel::BranchRole role, std::string asked_by) {
    for (const auto& r : requests)
      if (r.branch == branch && r.role == role) return;
    requests.push_back({branch, role, std::move(asked_by)});
  };
  // Each branch an expression reads is asked for by its line and its column.
  const auto add_expression = [&](const std::string& text, const char* what,
                                  const std::string& line) {
    for (const auto& b : qel::expression_branches(text))
      add(b.name, qel::BranchRole::kInExpression,
          line + ", column " + std::to_string(b.column) + " of the " + what + " \"" + text + "\"");
  };
  for (const auto& d : definitions) {
    const std::string line = d.source + ":" + std::to_string(d.line);
    if (d.x_is_expression())
      add_expression(d.x_branch, "x expression", line);
    else
      add(d.x_branch, qel::BranchRole::kBinned, line);
    if (d.y_is_expression())
      add_expression(d.y_branch, "y expression", line);
    else if (d.two_d)
      add(d.y_branch, qel::BranchRole::kBinned, line);
    if (d.passed_is_expression())
      add_expression(d.passed_branch, "passed expression", line);
    else
      add(d.passed_branch, qel::BranchRole::kPassed, line);
    if (!d.selection.empty()) add_expression(d.selection, "selection", line);
    if (d.weight_is_expression())
      add_expression(d.weight, "weight", line);
    else if (d.weighted())
      add(d.weight, qel::BranchRole::kWeight,
          line + ", column " + std::to_string(d.weight_column) + ", the weight");
  }
  if (detector_file.empty()) return requests;
  // A bare branch keeps the rules of Flange: an integer, and without it
  // whole-array results. An expression is asked for as a definition's is.
  if (qel::is_branch_name(settings.FlangeSource))
    add(settings.FlangeSource, qel::BranchRole::kOptionalInteger, detector_file);
  else
    add_expression(settings.FlangeSource, "flange expression", "--flange");
  // A crystal asked for must be there, branch or expression.
  if (qel::is_branch_name(settings.CrystalSource))
    add(settings.CrystalSource, qel::BranchRole::kInExpression, "--crystal");
  else if (!settings.CrystalSource.empty())
    add_expression(settings.CrystalSource, "crystal expression", "--crystal");
  return requests;
}

// Whether the results file at `path` is written in place (a device, a pipe),
// where no record can sit beside it.
bool written_in_place(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// A stale record beside a results file that gets none: removed with the install.
bool record_left(const std::string& path) {
  struct stat status {};
  return lstat(qel::slice_record_path(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// One reader value per distinct branch, and per histogram the two it reads.
struct DetectorManager::Values {
  struct Binding {
    qel::EfficiencyHistogram* histogram;
    qel::NumericBranchValue* x;
    qel::NumericBranchValue* y;  // null: one-dimensional
    qel::NumericBranchValue* passed;
    qel::NumericBranchValue* weight;  // null: unweighted
  };
  std::map<std::string, std::unique_ptr<qel::NumericBranchValue>> by_branch;
  // The flange's and the crystal's values; null without flange results, or
  // without crystal blocks.
  std::unique_ptr<qel::EntrySource> flange, crystal;
  std::vector<Binding> bindings;  // the efficiencies without an expression
  // The efficiencies with an expression or a selection, counted a block of
  // entries at a time; null when there are none.
  std::unique_ptr<qel::ExpressionBlock> block;
  bool weighted = false;  // a binding has a weight
  bool two_d = false;     // a binding has a y
#ifdef QEL_BULK_BLOCKS
  // Counting in bulk, into `block`, which then counts every efficiency: the
  // fill only tells it the entry. Last, so that it stops first.
  std::unique_ptr<qel::BlockBinner> binner;
#endif
};

DetectorManager::DetectorManager() : warnings_(&std::cerr) {}

DetectorManager::DetectorManager(const qel::RunSettings& settings, RootInput& input,
                                 RootOutput& output, RootHistogramsCalib& histograms)
    : settings_(&settings),
      input_(&input),
      output_(&output),
      histograms_(&histograms),
      warnings_(&std::cerr) {}

DetectorManager::~DetectorManager() = default;

const qel::RunSettings& DetectorManager::settings() {
  if (settings_ == nullptr) settings_ = QelOptionManager::getInstance();
  return *settings_;
}

RootInput& DetectorManager::input() {
  if (input_ == nullptr) input_ = RootInput::getInstance();
  return *input_;
}

RootOutput& DetectorManager::output() {
  if (output_ == nullptr) output_ = RootOutput::getInstance(settings().OutputFile);
  return *output_;
}

RootHistogramsCalib& DetectorManager::histograms() {
  if (histograms_ == nullptr) histograms_ = RootHistogramsCalib::getInstance();
  return *histograms_;
}

std::uint64_t DetectorManager::RunPass() {
  ReadConfigurationFile(settings().ConfigurationFile);
  ReadEfficiencyFile(settings().EfficiencyFile);
  InitializeRootInput();
  TTreeReader* reader = input().GetTreeReader();
  SetTreeReader(reader);
  InitializeRootHistogramsEfficiency();
  // Every entry from the first on; a negative total (ROOT's sum of counts
  // overflowed) reads as more than any pass treats.
  const auto chain_entries = static_cast<std::uint64_t>(input().GetChain()->GetEntries());
  const auto first = static_cast<std::uint64_t>(settings().FirstEntry);
  const std::uint64_t announced = first < chain_entries ? chain_entries - first : 0;
  std::uint64_t treated = 0;
  try {
    const qel::LibraryMessageFilter filter;
    while (reader->Next()) {
      FillHistogramsEfficiency();
      ++treated;
    }
  } catch (const qel::UnreadableValue& error) {
    TChain& chain = *input().GetChain();
    throw qel::Error(input().PathOfTree(chain.GetTreeNumber()) + ": tree '" + chain.GetName() +
                     "': " + error.what());
  }
  qel::check_reading_finished(*reader, first + treated);
  qel::check_entries_treated(*reader, first, treated, announced);
  Efficiency();
  WriteHistogramsEfficiency();
  StopThread();
  return treated;
}

void DetectorManager::ReadConfigurationFile(std::string path) {
  detectors_.clear();
  detector_file_.clear();
  detectors_hash_.clear();
  if (path.empty()) return;
  // A slice run records the hash of the very bytes it read.
  qel::Xxh64 hash;
  const bool slice = settings().IsSlice();
  detectors_ = qel::read_detector_configuration_seen(
      path,
      slice ? qel::BytesSeen([&hash](const char* d, std::size_t n) { hash.add(d, n); }) : nullptr);
  if (slice) {
    qel::check_recorded_file(path, "detector file");
    detectors_hash_ = hash.hex();
  }
  // An empty list asks for no flange, so nothing is to be looked for in the input.
  if (!detectors_.empty()) detector_file_ = path;
}

void DetectorManager::ReadEfficiencyFile(std::string path) {
  // Each efficiency gets a block of results for the whole array and one per
  // listed flange: the definitions' cells are counted against the cap so.
  qel::Xxh64 hash;
  const bool slice = settings().IsSlice();
  definitions_ = qel::read_efficiency_definitions_in_blocks(
      path, 1 + detectors_.size(),
      slice ? qel::BytesSeen([&hash](const char* d, std::size_t n) { hash.add(d, n); }) : nullptr);
  if (slice) {
    qel::check_recorded_file(path, "efficiency file");
    definitions_hash_ = hash.hex();
  }
  for (auto& definition : definitions_) qel::apply_run_interval(definition, settings().Interval);
}

void DetectorManager::InitializeRootInput() {
  // The results files are created first, before the input is checked and
  // treated: a results file that cannot be written stops the run here.
  const qel::RunSettings& s = settings();
  std::vector<std::string> results_files = {output().GetFileName()};
  if (!s.RootOutputFile.empty()) results_files.push_back(s.RootOutputFile);
  // Object names that would clash in a ROOT results file stop the run now, not after its pass.
  std::vector<int> flanges;
  for (const auto& [flange, distance] : detectors_) flanges.push_back(flange);
  for (const auto& path : results_files)
    if (path == s.RootOutputFile || qel::is_root_file_name(path))
      qel::check_results_object_names(definitions_, flanges, !s.CrystalSource.empty(), path);
  std::vector<std::string> companions(results_files.begin() + 1, results_files.end());
  recorded_.clear();
  for (const auto& path : results_files) {
    if (!s.IsSlice()) continue;
    if (written_in_place(path)) {
      *warnings_ << kWarning << path
                 << ": not a regular file, so no slice record is written beside it: qelmerge "
                    "cannot check that this part belongs to its pass"
                 << std::endl;
      continue;
    }
    recorded_.push_back(path);
    companions.push_back(qel::slice_record_path(path));
  }
  output().Open(companions);
  if (!s.ChainFile.empty()) input().FreezeChain(s.FrozenChain, s.ChainFile);
  input().Open(s.InputFiles, s.TreeName, s.FirstEntry,
               branch_requests(definitions_, detector_file_, s));
  branch_types_ = input().BranchTypes();
  const auto& missing = input().OptionalBranchMissing();
  flange_branch_ = !detectors_.empty() && missing.empty();
  // Flange is looked for only with a detector list. One line for the run,
  // however many files lack it.
  if (!missing.empty()) {
    *warnings_ << kWarning << missing.front();
    if (missing.size() == 2) *warnings_ << " (nor does 1 other file)";
    if (missing.size() > 2) *warnings_ << " (nor do " << missing.size() - 1 << " other files)";
    *warnings_ << ": the results are whole-array only" << std::endl;
  }
}

void DetectorManager::SetTreeReader(TTreeReader* reader) {
  reader_ = reader;
}

void DetectorManager::InitializeRootHistogramsEfficiency() {
  if (reader_ == nullptr)
    throw qel::Error(
        "InitializeRootHistogramsEfficiency: no tree reader; call SetTreeReader first");
  std::vector<int> flanges;
  if (flange_branch_)
    for (const auto& [flange, distance] : detectors_) flanges.push_back(flange);

  auto& set = histograms().Histograms();
  set.clear();
  set.reserve(definitions_.size());  // the bindings point into it
  const bool crystals = !flanges.empty() && !settings().CrystalSource.empty();
  for (const auto& d : definitions_) set.emplace_back(d, flanges, crystals);
  results_.clear();
  computed_ = false;
  filled_ = 0;
  values_.reset();
  // Without a file with entries no branch type is known, and no entry will be read.
  if (branch_types_.empty()) return;

  values_ = std::make_unique<Values>();
  const auto value_of = [this](const std::string& branch) { return ValueOf(branch); };
  places_.Set(flanges, crystals);
  if (CountInBulk(flanges, crystals)) return;
  for (auto& histogram : set) {
    const auto& d = histogram.definition();
    if (d.has_expression()) {
      if (!values_->block) values_->block = std::make_unique<qel::ExpressionBlock>(places_);
      values_->block->Add(histogram, value_of);
      continue;
    }
    values_->weighted = values_->weighted || d.weighted();
    values_->two_d = values_->two_d || d.two_d;
    values_->bindings.push_back(
        {&histogram, value_of(d.x_branch), d.two_d ? value_of(d.y_branch) : nullptr,
         value_of(d.passed_branch), d.weighted() ? value_of(d.weight) : nullptr});
  }
  if (!flanges.empty())
    values_->flange = std::make_unique<qel::EntrySource>(settings().FlangeSource, value_of);
  if (crystals)
    values_->crystal = std::make_unique<qel::EntrySource>(settings().CrystalSource, value_of);
  if (values_->block) values_->block->SetFlanges(!flanges.empty());
}

qel::NumericBranchValue* DetectorManager::ValueOf(const std::string& branch) {
  auto& value = values_->by_branch[branch];
  if (!value) value = qel::NumericBranchValue::Create(*reader_, branch, branch_types_.at(branch));
  return value.get();
}

bool DetectorManager::CountInBulk(const std::vector<int>& flanges, bool crystals) {
#ifdef QEL_BULK_BLOCKS
  const char* per_entry = std::getenv("QEL_FILL_PER_ENTRY");
  if (per_entry != nullptr && *per_entry != '\0' && std::string(per_entry) != "0") return false;
  const auto value_of = [this](const std::string& branch) { return ValueOf(branch); };
  values_->block = std::make_unique<qel::ExpressionBlock>(places_);
  for (auto& histogram : histograms().Histograms()) values_->block->Add(histogram, value_of);
  values_->block->SetPlaceSources(flanges.empty() ? "" : settings().FlangeSource,
                                  crystals ? settings().CrystalSource : "", value_of);
  values_->block->SetFlanges(!flanges.empty());
  values_->binner = std::make_unique<qel::BlockBinner>(
      *reader_, *values_->block,
      [this](const qel::RefusedWeight& refused) { RefuseWeight(refused); });
  return true;
#else
  (void)flanges;
  (void)crystals;
  return false;
#endif
}

void DetectorManager::StopThread() {
#ifdef QEL_BULK_BLOCKS
  if (values_ && values_->binner) values_->binner->Stop();
#endif
}

void DetectorManager::FillHistogramsEfficiency() {
  ++filled_;
  if (!values_) return;
#ifdef QEL_BULK_BLOCKS
  if (values_->binner) {
    values_->binner->Filled(reader_->GetCurrentEntry());
    return;
  }
#endif
  if (values_->block) {
    FillWithExpressions();
    return;
  }
  if (values_->flange == nullptr && !values_->weighted && !values_->two_d) {
    for (const auto& b : values_->bindings)
      b.histogram->fill(b.x->AsDouble(), b.passed->IsNonZero(), 0);
    return;
  }
  if (values_->flange == nullptr) {
    FillPlain(qel::EntryPlace{});
    return;
  }
  const double flange = values_->flange->Value();
  const double crystal = values_->crystal ? values_->crystal->Value() : 0;
  const qel::EntryPlace place = places_.of(flange, crystal);
  // Passed, yet in no flange block: the values are kept for the warnings.
  if (FillPlain(place)) places_.Record(place, flange, crystal);
}

bool DetectorManager::FillPlain(const qel::EntryPlace& place) {
  bool passed = false;
  qel::NumericBranchValue* weighed = nullptr;
  double w = 0;
  for (const auto& b : values_->bindings) {
    const bool passed_here = b.passed->IsNonZero();
    passed = passed || passed_here;
    if (b.weight == nullptr) {
      if (b.y != nullptr)
        b.histogram->fill_2d(b.x->AsDouble(), b.y->AsDouble(), passed_here, place.flange,
                             place.crystal);
      else
        b.histogram->fill(b.x->AsDouble(), passed_here, place.flange, place.crystal);
      continue;
    }
    // Efficiencies weighed by one branch read it once per entry.
    if (b.weight != weighed) {
      weighed = b.weight;
      w = weighed->AsDouble();
    }
    if (!qel::weight_accepted(w)) RefuseWeight({filled_ - 1, &b.histogram->definition(), w});
    if (b.y != nullptr)
      b.histogram->fill_weighted_2d(b.x->AsDouble(), b.y->AsDouble(), passed_here, place.flange, w,
                                    place.crystal);
    else
      b.histogram->fill_weighted(b.x->AsDouble(), passed_here, place.flange, w, place.crystal);
  }
  return passed;
}

void DetectorManager::RefuseWeight(const qel::RefusedWeight& refused) {
  // The pass's entry as the chain's, then as its file's.
  const qel::ChainFacts& chain = input().Chain();
  std::uint64_t entry =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(settings().FirstEntry), chain.entries) +
      refused.entry;
  const std::uint64_t chain_entry = entry;
  std::string file;
  for (const auto& in : chain.inputs) {
    file = in.path;
    if (entry < in.entries) break;
    entry -= in.entries;
  }
  const qel::EfficiencyDefinition& d = *refused.definition;
  throw qel::Error(file + ": entry " + std::to_string(entry) + " (entry " +
                   std::to_string(chain_entry) + " of the chain): the weight \"" + d.weight +
                   "\" of efficiency '" + d.name + "' (" + d.source + ":" + std::to_string(d.line) +
                   ", column " + std::to_string(d.weight_column) + ") is " +
                   qel::weight_refusal(refused.weight) +
                   "; fix the weights, or leave such entries out with select=");
}

void DetectorManager::FillWithExpressions() {
  qel::ExpressionBlock& block = *values_->block;
  double flange = 0, crystal = 0;
  qel::EntryPlace place;
  if (values_->flange) {
    flange = values_->flange->Value();
    crystal = values_->crystal ? values_->crystal->Value() : 0;
    place = places_.of(flange, crystal);
  }
  const bool passed = FillPlain(place);
  try {
    block.Take(flange, crystal, place, passed);
  } catch (const qel::RefusedWeight& refused) {
    RefuseWeight(refused);
  }
}

void DetectorManager::Efficiency() {
  if (reader_ != nullptr) qel::check_reading_finished(*reader_);
#ifdef QEL_BULK_BLOCKS
  if (values_ && values_->binner) values_->binner->Finish();
#endif
  try {
    if (values_ && values_->block) values_->block->Count();
  } catch (const qel::RefusedWeight& refused) {
    RefuseWeight(refused);
  }
  results_.clear();
  for (const auto& histogram : histograms().Histograms()) {
    auto rows = histogram.results();
    results_.insert(results_.end(), rows.begin(), rows.end());
  }
  computed_ = true;
  // The results are right, but perhaps not what was meant.
  for (const auto& histogram : histograms().Histograms()) {
    const std::string range = qel::range_warning(histogram);
    if (!range.empty()) *warnings_ << kWarning << range << std::endl;
  }
  const std::string unlisted =
      places_.unlisted_flanges.warning(detector_file_, settings().FlangeSource);
  if (!unlisted.empty()) *warnings_ << kWarning << unlisted << std::endl;
  const std::string crystals = places_.bad_crystals.crystal_warning(settings().CrystalSource);
  if (!crystals.empty()) *warnings_ << kWarning << crystals << std::endl;
}

void DetectorManager::WriteHistogramsEfficiency() {
  if (!computed_) Efficiency();
  const qel::RunSettings& s = settings();
  const qel::DetectorLabels labels{s.FlangeSource, s.CrystalSource};
  const auto root_file = [&](const std::string& path) {
    return qel::format_results_root(results_, definitions_, path, labels, s.BinCentres);
  };
  const std::string& path = output().GetFileName();
  const std::string content = qel::is_root_file_name(path)
                                  ? root_file(path)
                                  : qel::format_results_csv(results_, !s.CrystalSource.empty());
  const std::string root_copy = s.RootOutputFile.empty() ? "" : root_file(s.RootOutputFile);
  // Installed in this order: the records, the ROOT copy, the results file last.
  std::vector<std::pair<std::string, std::string>> companions;
  std::vector<std::string> remove;
  if (s.IsSlice()) {
    const qel::ChainFacts& chain = input().Chain();
    qel::SliceFacts slice{definitions_hash_,   s.EfficiencyFile,      detectors_hash_,
                          s.ConfigurationFile, s.HistogramsCalibName, s.FlangeSource,
                          s.CrystalSource};
    slice.first = std::min<std::uint64_t>(static_cast<std::uint64_t>(s.FirstEntry), chain.entries);
    slice.end = slice.first + filled_;
    slice.sums = qel::weight_sums_lines(results_) + qel::x_sums_lines(results_);
    for (const auto& recorded : recorded_)
      companions.emplace_back(
          qel::slice_record_path(recorded),
          qel::slice_record_text(chain, slice, recorded == path ? content : root_copy));
  } else {
    for (const auto& results : {path, s.RootOutputFile})
      if (!results.empty() && record_left(results))
        remove.push_back(qel::slice_record_path(results));
  }
  if (!s.RootOutputFile.empty()) companions.emplace_back(s.RootOutputFile, root_copy);
  output().Write(content, companions, remove);
}

}  // namespace QelL
