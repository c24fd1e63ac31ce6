#include "ResultsRootFile.h"

#include <cstdio>
#include <ctime>
#include <limits>
#include <map>

#include "BranchExpression.h"
#include "ClopperPearson.h"
#include "DetectorConfiguration.h"
#include "EfficiencyObject.h"
#include "Errors.h"
#include "ErrorsGraph.h"
#include "Histogram1D.h"
#include "Histogram2D.h"
#include "HistogramClasses.h"
#include "ObjectsFileWriter.h"
#include "StringSink.h"

namespace qel {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Rows [begin, end) of the results: one efficiency's block for one flange,
// from the underflow to the overflow.
struct Block {
  std::size_t begin;
  std::size_t end;
};

std::vector<Block> blocks_of(const std::vector<ResultRow>& rows) {
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    while (j < rows.size() && rows[j].name == rows[i].name && rows[j].flange == rows[i].flange &&
           rows[j].crystal == rows[i].crystal)
      ++j;
    if (j - i < 3) throw Error("results of '" + rows[i].name + "' hold fewer than one bin");
    blocks.push_back({i, j});
    i = j;
  }
  return blocks;
}

std::string block_label(const ResultRow& row) {
  if (row.flange == "all") return row.name;
  const std::string label = row.name + ", flange " + row.flange;
  return row.crystal.empty() ? label : label + ", crystal " + row.crystal;
}

// A setting as a term of the passed rule: an expression in parentheses.
std::string term(const std::string& setting) {
  return is_branch_name(setting) ? setting : "(" + setting + ")";
}

// Each directory's object names, with the efficiency that writes each: an
// efficiency named like another's object ("A_total" beside "A") would put two
// objects of one name in a directory, and ROOT would find only one.
class ObjectNames {
 public:
  explicit ObjectNames(const std::string& file_name) : file_name_(file_name) {}

  // The four objects of `d`'s block for `flange` ("all" or a number) and `crystal`.
  void claim_block(const EfficiencyDefinition& d, const std::string& flange,
                   const std::string& crystal) {
    const std::string directory = results_directory(flange);
    for (const char* what : {"total", "passed", "eff"})
      claim(directory, results_object_name(d.name, flange, what, crystal), d);
    claim(directory, results_efficiency_name(d.name, flange, crystal), d);
  }

 private:
  void claim(const std::string& directory, const std::string& object,
             const EfficiencyDefinition& d) {
    const auto [at, fresh] = names_in_[directory].emplace(object, d.name);
    if (fresh) return;
    const std::string where =
        d.source.empty() ? "" : d.source + (d.line > 0 ? ":" + std::to_string(d.line) : "") + ": ";
    throw Error(where + "efficiency '" + d.name + "' would write an object '" + object + "' in " +
                file_name_ + ", as efficiency '" + at->second + "' does: rename one of them");
  }

  std::string file_name_;
  std::map<std::string, std::map<std::string, std::string>> names_in_;
};

// What the totals' title tells after "<label>: entries": the selection and the
// weight, when there are.
std::string entries_rule(const EfficiencyDefinition& d) {
  if (d.selection.empty() && d.weight.empty()) return "";
  if (d.weight.empty()) return " (selected by " + d.selection + ")";
  if (d.selection.empty()) return " (weighted by " + d.weight + ")";
  return " (selected by " + d.selection + "; weighted by " + d.weight + ")";
}

// The TEfficiency settings of an interval: its statistic option, its level,
// and for a Bayesian one its prior and whether the interval is the shortest.
void set_statistic(root_writer::EfficiencyObject& e, const IntervalChoice& interval) {
  using namespace root_writer;
  switch (interval.method) {
    case IntervalMethod::clopper_pearson:
      e.statistic_option = kStatisticClopperPearson;
      break;
    case IntervalMethod::normal:
      e.statistic_option = kStatisticNormal;
      break;
    case IntervalMethod::wilson:
      e.statistic_option = kStatisticWilson;
      break;
    case IntervalMethod::agresti_coull:
      e.statistic_option = kStatisticAgrestiCoull;
      break;
    case IntervalMethod::feldman_cousins:
      e.statistic_option = kStatisticFeldmanCousins;
      break;
    case IntervalMethod::jeffreys:
      e.statistic_option = kStatisticJeffreys;
      break;
    case IntervalMethod::uniform:
      e.statistic_option = kStatisticUniform;
      break;
    case IntervalMethod::beta:
      e.statistic_option = kStatisticBayesian;
      break;
    case IntervalMethod::mid_p:
      e.statistic_option = kStatisticMidP;
      break;
  }
  e.confidence_level = interval.level;
  if (!is_bayesian(interval.method)) return;
  const BetaPrior prior = prior_of(interval);
  e.beta_alpha = prior.alpha;
  e.beta_beta = prior.beta;
  e.status_bits |= kEfficiencyBayesian;
  if (interval.shape == PosteriorInterval::shortest) e.status_bits |= kEfficiencyShortest;
}

// A two-dimensional block's rows as TH2D cells: x's edges from its first row of
// cells, y's from the first cell of each row.
root_writer::Histogram2D grid_of(const std::vector<ResultRow>& rows, const Block& b) {
  root_writer::Histogram2D h;
  std::size_t nx = 0;
  while (b.begin + nx < b.end && rows[b.begin + nx].bin_high != kInfinity) ++nx;
  ++nx;
  const std::size_t cells = b.end - b.begin;
  if (nx < 3 || cells % nx != 0 || cells / nx < 3)
    throw Error("results of '" + rows[b.begin].name + "' hold no grid of cells");
  for (std::size_t i = 1; i < nx; ++i) h.x_edges.push_back(rows[b.begin + i].bin_low);
  for (std::size_t j = 1; j < cells / nx; ++j) h.y_edges.push_back(rows[b.begin + j * nx].y_low);
  return h;
}

// The passed histograms' title: "<label>: passed entries (<rule>)", the rule
// naming the passed branch, the flange and the crystal of the block; results
// merged from CSV parts alone do not know the passed branch.
std::string passed_title(const EfficiencyDefinition& d, const ResultRow& first,
                         const DetectorLabels& labels) {
  if (d.passed_branch.empty()) return block_label(first) + ": passed entries";
  std::string rule = d.passed_branch + " != 0";
  if (first.flange != "all") rule += " and " + term(labels.flange) + " == " + first.flange;
  if (!first.crystal.empty())
    rule += " and " + term(labels.crystal.empty() ? "crystal" : labels.crystal) +
            " == " + first.crystal;
  return block_label(first) + ": passed entries (" + rule + ")";
}

// The default interval keeps the title it always had; another is named as
// the CSV's interval column names it, for qelmerge to read back.
std::string intervals_title(const ResultRow& first) {
  return is_default(first.interval) ? "68.27 % Clopper-Pearson intervals"
                                    : kRootIntervalsTitle + describe(first.interval);
}

// A TEfficiency's fields beside its histograms: the statistic settings of the
// block's interval; a weighted block's histograms carry fSumw2, and ROOT is
// told to use them.
root_writer::EfficiencyObject efficiency_object(const ResultRow& first,
                                                const EfficiencyDefinition& d) {
  root_writer::EfficiencyObject both;
  both.name = results_efficiency_name(first.name, first.flange, first.crystal);
  both.title = block_label(first) + ": efficiency;" + d.x_branch + ";" +
               (first.two_d ? d.y_branch : "efficiency");
  set_statistic(both, first.interval);
  if (first.weights) both.status_bits |= root_writer::kEfficiencyWeighted;
  return both;
}

// A two-dimensional block: TH2D totals and passed counts, a TH2D of the
// efficiencies in place of the graph (its title names the intervals, which
// the CSV and the TEfficiency hold), and the TEfficiency of the two.
void write_block_2d(root_writer::ObjectsFileWriter& file,
                    root_writer::ObjectsFileWriter::Directory directory,
                    const std::vector<ResultRow>& rows, const Block& b,
                    const EfficiencyDefinition& d, const DetectorLabels& labels) {
  const ResultRow& first = rows[b.begin];
  root_writer::Histogram2D total = grid_of(rows, b);
  total.x_title = d.x_branch;
  total.y_title = d.y_branch;
  root_writer::Histogram2D passed = total, efficiency = total;
  for (std::size_t i = b.begin; i < b.end; ++i) {
    const RowSums sums = row_sums(rows[i]);
    total.contents.push_back(sums.total);
    passed.contents.push_back(sums.passed);
    efficiency.contents.push_back(rows[i].efficiency.value_or(0));
    if (!rows[i].weights) continue;
    total.sumw2.push_back(sums.total_sumw2);
    passed.sumw2.push_back(sums.passed_sumw2);
  }
  total.name = results_object_name(first.name, first.flange, "total", first.crystal);
  total.title = block_label(first) + ": entries" + entries_rule(d);
  passed.name = results_object_name(first.name, first.flange, "passed", first.crystal);
  passed.title = passed_title(d, first, labels);
  efficiency.name = results_object_name(first.name, first.flange, "eff", first.crystal);
  efficiency.title = block_label(first) + ": efficiency, " + intervals_title(first) + ";" +
                     d.x_branch + ";" + d.y_branch;
  for (const auto* h : {&total, &passed, &efficiency})
    file.write_object(directory, "TH2D", h->name, h->title,
                      [h](root_writer::ObjectWriter& w) { root_writer::write_th2d(w, *h); });
  root_writer::EfficiencyObject both = efficiency_object(first, d);
  both.two_d = true;
  both.passed_2d = passed;
  both.total_2d = total;
  file.write_object(
      directory, "TEfficiency", both.name, both.title,
      [&both](root_writer::ObjectWriter& w) { root_writer::write_tefficiency(w, both); });
}

}  // namespace

bool is_root_file_name(const std::string& path) {
  const std::string extension = ".root";
  return path.size() > extension.size() &&
         path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
}

std::string results_object_name(const std::string& name, const std::string& flange,
                                const std::string& what, const std::string& crystal) {
  if (flange == "all") return name + "_" + what;
  if (crystal.empty()) return name + "_f" + flange + "_" + what;
  return name + "_f" + flange + "_c" + crystal + "_" + what;
}

std::string results_efficiency_name(const std::string& name, const std::string& flange,
                                    const std::string& crystal) {
  if (flange == "all") return name;
  if (crystal.empty()) return name + "_f" + flange;
  return name + "_f" + flange + "_c" + crystal;
}

std::string results_directory(const std::string& flange) {
  if (flange == "all") return "";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "flange_%02d", std::stoi(flange));
  return buffer;
}

void check_results_object_names(const std::vector<EfficiencyDefinition>& definitions,
                                const std::vector<int>& flanges, bool crystals,
                                const std::string& file_name) {
  ObjectNames names(file_name);
  for (const auto& d : definitions) {
    names.claim_block(d, "all", "");
    for (int flange : flanges) {
      const std::string number = std::to_string(flange);
      names.claim_block(d, number, "");
      for (int crystal = 0; crystals && crystal < kCrystals; ++crystal)
        names.claim_block(d, number, std::to_string(crystal));
    }
  }
}

std::string format_results_root(const std::vector<ResultRow>& rows,
                                const std::vector<EfficiencyDefinition>& definitions,
                                const std::string& file_name, const DetectorLabels& labels,
                                bool bin_centres) {
  std::map<std::string, const EfficiencyDefinition*> by_name;
  for (const auto& d : definitions) by_name[d.name] = &d;

  root_writer::StringSink sink;
  root_writer::ObjectsFileOptions options;
  options.file_name = file_name;
  options.file_title = "efficiencies";
  root_writer::ObjectsFileWriter file(sink, options);
  std::map<std::string, root_writer::ObjectsFileWriter::Directory> directories;
  ObjectNames names(file_name);
  for (const Block& b : blocks_of(rows)) {
    const ResultRow& first = rows[b.begin];
    const auto found = by_name.find(first.name);
    if (found == by_name.end())
      throw Error("results of an undefined efficiency '" + first.name + "'");
    const EfficiencyDefinition& definition = *found->second;
    const std::string directory_name = results_directory(first.flange);
    auto directory = root_writer::ObjectsFileWriter::kTop;
    if (!directory_name.empty()) {
      auto [at, added] = directories.emplace(directory_name, 0);
      if (added) at->second = file.make_directory(directory_name, "flange " + first.flange);
      directory = at->second;
    }

    if (first.two_d) {
      names.claim_block(definition, first.flange, first.crystal);
      write_block_2d(file, directory, rows, b, definition, labels);
      continue;
    }
    root_writer::Histogram1D total, passed;
    for (std::size_t i = b.begin + 1; i < b.end; ++i) total.edges.push_back(rows[i].bin_low);
    // A weighted efficiency's histograms hold the sums of weights, with the
    // sums of their squares as ROOT's weighted fills keep them.
    for (std::size_t i = b.begin; i < b.end; ++i) {
      const RowSums sums = row_sums(rows[i]);
      total.contents.push_back(sums.total);
      passed.contents.push_back(sums.passed);
      if (!rows[i].weights) continue;
      total.sumw2.push_back(sums.total_sumw2);
      passed.sumw2.push_back(sums.passed_sumw2);
    }
    passed.edges = total.edges;
    total.x_title = passed.x_title = definition.x_branch;
    const std::string label = block_label(first);
    total.name = results_object_name(first.name, first.flange, "total", first.crystal);
    total.title = label + ": entries" + entries_rule(definition);
    total.y_title = "entries";
    passed.name = results_object_name(first.name, first.flange, "passed", first.crystal);
    passed.title = passed_title(definition, first, labels);
    passed.y_title = "passed entries";

    root_writer::ErrorsGraph efficiency;
    efficiency.name = results_object_name(first.name, first.flange, "eff", first.crystal);
    efficiency.title = label + ": efficiency, " + intervals_title(first) + ";" +
                       definition.x_branch + ";efficiency";
    for (std::size_t i = b.begin + 1; i + 1 < b.end; ++i) {
      const ResultRow& row = rows[i];
      if (!row.efficiency) continue;
      if (row.x_mean && !bin_centres) {
        efficiency.x.push_back(*row.x_mean);
        efficiency.x_low.push_back(*row.x_mean - row.bin_low);
        efficiency.x_high.push_back(row.bin_high - *row.x_mean);
      } else {
        const double half_width = (row.bin_high - row.bin_low) / 2;
        efficiency.x.push_back((row.bin_low + row.bin_high) / 2);
        efficiency.x_low.push_back(half_width);
        efficiency.x_high.push_back(half_width);
      }
      efficiency.y.push_back(*row.efficiency);
      efficiency.y_low.push_back(row.error_low);
      efficiency.y_high.push_back(row.error_high);
    }

    root_writer::EfficiencyObject both = efficiency_object(first, definition);
    both.passed = passed;
    both.total = total;

    names.claim_block(definition, first.flange, first.crystal);
    for (const auto* h : {&total, &passed}) {
      file.write_object(directory, "TH1D", h->name, h->title,
                        [h](root_writer::ObjectWriter& w) { root_writer::write_th1d(w, *h); });
    }
    file.write_object(directory, "TGraphAsymmErrors", efficiency.name, efficiency.title,
                      [&efficiency](root_writer::ObjectWriter& w) {
                        root_writer::write_tgraph_asymm_errors(w, efficiency);
                      });
    file.write_object(
        directory, "TEfficiency", both.name, both.title,
        [&both](root_writer::ObjectWriter& w) { root_writer::write_tefficiency(w, both); });
  }
  auto classes = root_writer::classes_of_histograms_and_graphs();
  // The TH2D's classes only in a file that holds one: other files keep their bytes.
  if (has_two_d_rows(rows))
    for (auto& c : root_writer::classes_of_2d_histograms()) classes.push_back(std::move(c));
  for (auto& c : root_writer::classes_of_efficiencies()) classes.push_back(std::move(c));
  file.close(classes);
  return sink.take();
}

}  // namespace qel
