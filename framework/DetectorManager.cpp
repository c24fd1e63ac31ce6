#include "DetectorManager.h"

#include <TTreeReader.h>
#include <TTreeReaderValue.h>

#include <algorithm>

#include "DetectorConfiguration.h"
#include "Errors.h"
#include "QelOptionManager.h"
#include "ReadingStatus.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"

namespace QelL {

namespace {

constexpr const char* kFlangeBranch = "Flange";

// The distinct branches that the definitions read (x branches as double, passed
// branches as int) and, per definition, the index of each of its two branches.
struct BranchNames {
  std::vector<std::string> doubles;
  std::vector<std::string> ints;
  std::vector<std::pair<std::size_t, std::size_t>> of_definition;
};

BranchNames branch_names(const std::vector<qel::EfficiencyDefinition>& definitions) {
  const auto index_of = [](std::vector<std::string>& names, const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) found = names.insert(names.end(), name);
    return static_cast<std::size_t>(found - names.begin());
  };
  BranchNames names;
  for (const auto& d : definitions)
    names.of_definition.emplace_back(index_of(names.doubles, d.x_branch),
                                     index_of(names.ints, d.passed_branch));
  return names;
}

template <typename T>
T value_of(TTreeReaderValue<T>& value, const std::string& branch) {
  const T* address = value.Get();
  if (address == nullptr)
    throw qel::Error("branch '" + branch + "' cannot be read: the reader stands on no entry");
  return *address;
}

}  // namespace

// One reader value per distinct branch, and per histogram the two it reads.
struct DetectorManager::Values {
  struct Binding {
    qel::EfficiencyHistogram* histogram;
    TTreeReaderValue<double>* x;
    TTreeReaderValue<int>* passed;
  };
  std::vector<std::unique_ptr<TTreeReaderValue<double>>> doubles;
  std::vector<std::unique_ptr<TTreeReaderValue<int>>> ints;
  std::unique_ptr<TTreeReaderValue<int>> flange;
  std::vector<Binding> bindings;
};

DetectorManager::DetectorManager() = default;
DetectorManager::~DetectorManager() = default;

void DetectorManager::ReadConfigurationFile(std::string path) {
  detectors_.clear();
  if (!path.empty()) detectors_ = qel::read_detector_configuration(path);
}

void DetectorManager::ReadEfficiencyFile(std::string path) {
  definitions_ = qel::read_efficiency_definitions(path);
}

void DetectorManager::InitializeRootInput() {
  const QelOptionManager& options = *QelOptionManager::getInstance();
  const BranchNames branches = branch_names(definitions_);
  RootInput& input = *RootInput::getInstance();
  input.Open(options.InputFiles, options.TreeName, options.FirstEntry, branches.doubles,
             branches.ints, detectors_.empty() ? "" : kFlangeBranch);
  flange_branch_ = input.HasOptionalBranch();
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

  auto& histograms = RootHistogramsCalib::getInstance()->Histograms();
  histograms.clear();
  histograms.reserve(definitions_.size());  // the bindings point into it
  values_ = std::make_unique<Values>();
  for (const auto& d : definitions_) histograms.emplace_back(d, flanges);
  const BranchNames branches = branch_names(definitions_);
  const auto& slots = branches.of_definition;
  for (const auto& name : branches.doubles)
    values_->doubles.push_back(std::make_unique<TTreeReaderValue<double>>(*reader_, name.c_str()));
  for (const auto& name : branches.ints)
    values_->ints.push_back(std::make_unique<TTreeReaderValue<int>>(*reader_, name.c_str()));
  if (!flanges.empty())
    values_->flange = std::make_unique<TTreeReaderValue<int>>(*reader_, kFlangeBranch);
  for (std::size_t i = 0; i < histograms.size(); ++i)
    values_->bindings.push_back({&histograms[i], values_->doubles[slots[i].first].get(),
                                 values_->ints[slots[i].second].get()});
  results_.clear();
  computed_ = false;
}

void DetectorManager::FillHistogramsEfficiency() {
  if (!values_) return;
  const int flange = values_->flange ? value_of(*values_->flange, kFlangeBranch) : 0;
  for (const auto& b : values_->bindings) {
    const auto& d = b.histogram->definition();
    b.histogram->fill(value_of(*b.x, d.x_branch), value_of(*b.passed, d.passed_branch) != 0,
                      flange);
  }
}

void DetectorManager::Efficiency() {
  if (reader_ != nullptr) qel::check_reading_finished(*reader_);
  results_.clear();
  for (const auto& histogram : RootHistogramsCalib::getInstance()->Histograms()) {
    auto rows = histogram.results();
    results_.insert(results_.end(), rows.begin(), rows.end());
  }
  computed_ = true;
}

void DetectorManager::WriteHistogramsEfficiency() {
  if (!computed_) Efficiency();
  RootOutput::getInstance(QelOptionManager::getInstance()->OutputFile)
      ->Write(qel::format_results_csv(results_));
}

}  // namespace QelL
