/*
 * Carries one fit from the results file to the printed report and the output files. The outputs
 * are opened first, then the bins are chosen, moved to their x and checked, the model is fitted,
 * and the requested x values are tested before anything is printed. The output files are filled
 * last and committed together, so an error at an earlier step commits none of them. Steps that
 * change a bin's x must come before the reference x and the fit, which both depend on it.
 */
#include "FitRun.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "AtomicWrite.h"
#include "FitOutputs.h"
#include "FitRootCurve.h"
#include "ProgramError.h"
#include "ResultsCsv.h"
#include "ResultsMerge.h"
#include "ResultsRootFile.h"

namespace fit {
namespace {

// Used when no efficiency was named. A table without rows ends in the same error as one with
// several, reporting 0 efficiencies.
std::string only_efficiency(const qel::ResultsTable& table) {
  std::vector<std::string> names;
  for (const auto& row : table.rows)
    if (std::find(names.begin(), names.end(), row.name) == names.end()) names.push_back(row.name);
  if (names.size() == 1) return names[0];
  throw exogam::Error(table.file + ": holds " + std::to_string(names.size()) +
                      " efficiencies; name the one to fit with -e");
}

// The x0 of loglog: the user's, else the geometric mean of the bins' x, so
// that the parameters are little correlated.
double reference_x(const FitSettings& settings, const std::vector<FitBin>& bins) {
  // A value from the user is taken as it stands. Otherwise the mean is taken in ln x: bins at 100
  // and 400 give 200. That needs at least one bin and each x above 0, which run_fit checks before
  // calling.
  if (settings.x0) return *settings.x0;
  double sum = 0;
  for (const auto& bin : bins) sum += std::log(bin.x);
  return std::exp(sum / static_cast<double>(bins.size()));
}

// Looks at the x that will be fitted, after place_bins_at may have moved it, and not at the bin's
// edges: a bin starting at 0 passes if its x is positive. Written as !(x > 0), the test also
// catches NaN.
void check_positive_x(const std::string& where, const std::vector<FitBin>& bins) {
  for (const auto& bin : bins)
    if (!(bin.x > 0))
      throw exogam::Error(where + ": bin [" + qel::number_text(bin.low) + ", " +
                          qel::number_text(bin.high) + ") has its centre at " +
                          qel::number_text(bin.x) +
                          ", where ln x is undefined; fit a --range above 0");
}

// Extrapolation is allowed, but said: a value outside the fitted range rests
// on the model's shape alone.
std::vector<double> checked_at(const FitSettings& settings, const FitRecord& fit,
                               std::ostream& err) {
  // The values given directly come first, then those of the file; print_at keeps this order.
  auto xs = settings.at;
  if (!settings.at_file.empty()) {
    const auto more = read_at_file(settings.at_file);
    xs.insert(xs.end(), more.begin(), more.end());
  }
  std::size_t outside = 0;
  for (const double x : xs) {
    if (!(x > 0))
      throw exogam::Error("--at " + qel::number_text(x) +
                          ": the curve is defined above 0 only (ln x)");
    const auto point = evaluate(fit.model, fit.result, x);
    // NaN would fail the next test too, so it is caught here first to get the message that fits
    // it.
    if (!std::isfinite(point.log_eps))
      throw exogam::Error("--at " + qel::number_text(x) + ": the " + fit.model.name() +
                          " curve is undefined there (a polynomial of the form is not positive)");
    // ln eps = 0 is an efficiency of exactly 1, so only values below 0 pass.
    if (!(point.log_eps < 0))
      throw exogam::Error("--at " + qel::number_text(x) +
                          ": the fitted curve gives an efficiency of 1 or more there; no "
                          "efficiency can be given");
    // Both ends of the fitted range count as inside.
    if (x < fit.range.first || x > fit.range.second) ++outside;
  }
  if (outside > 0)
    err << "qelfit: warning: " << outside << " of the " << xs.size()
        << " --at values lie outside the fitted range [" << qel::number_text(fit.range.first)
        << ", " << qel::number_text(fit.range.second) << "]: their efficiencies are extrapolated\n";
  return xs;
}

}  // namespace

void run_fit(const FitSettings& settings, std::ostream& out, std::ostream& err) {
  // Create the outputs' temporary files first: a missing folder stops the run
  // before the work.
  // An output that is the results file, or another output, under any name,
  // would replace what is read or what was written.
  std::vector<std::unique_ptr<atomic_write::Replacement>> files;
  // named and options run in parallel: entry i of options says what the path at entry i of named
  // is for. Starting with the results file guards the input by the same loop.
  std::vector<std::string> named{settings.results};
  std::vector<std::string> options{"the results file"};
  // Returns null for an output that was not asked for. The pointers stay valid while files grows,
  // because the vector moves only the unique_ptrs and not the objects they own.
  auto open = [&](const std::string& path, const char* option) -> atomic_write::Replacement* {
    if (path.empty()) return nullptr;
    for (std::size_t i = 0; i < named.size(); ++i) {
      std::error_code error;
      // Comparing the text catches a repeated name even if no such file exists yet; equivalent()
      // catches links and other spellings of an existing file. Its error_code overload returns
      // false for a missing file instead of throwing.
      if (path == named[i] || std::filesystem::equivalent(path, named[i], error))
        throw exogam::Error(path + ": " + option + " names the same file as " + options[i] + " '" +
                            named[i] + "'; name another file");
    }
    named.push_back(path);
    options.push_back(std::string(option));
    files.push_back(std::make_unique<atomic_write::Replacement>(path));
    return files.back().get();
  };
  auto* curve_file = open(settings.curve, "--curve");
  auto* parameters_file = open(settings.parameters, "--parameters");
  auto* residuals_file = open(settings.residuals, "--residuals");

  const auto table = qel::read_results(settings.results);
  BinChoice choice;
  choice.efficiency = settings.efficiency.empty() ? only_efficiency(table) : settings.efficiency;
  choice.flange = settings.flange;
  choice.crystal = settings.crystal;
  choice.range = settings.range;
  auto bins = choose_bins(table, choice);
  const std::string block = block_name(choice.flange, choice.crystal);
  const std::string where =
      table.file + ": efficiency '" + choice.efficiency + "', block '" + block + "'";
  // This edits the x of the bins in place and must run before the record below, which takes its
  // own copy of them.
  const auto unused = place_bins_at(bins, settings.bin_x);
  if (!unused.empty())
    err << "qelfit: warning: " << unused.size() << " of the " << settings.bin_x.size()
        << " --bin-x values lie in no fitted bin with entries (the first: "
        << qel::number_text(unused.front()) << ")\n";
  check_positive_x(where, bins);

  auto model = EfficiencyModel::parse(settings.model);
  // The values follow the member order of FitRecord; the two empty braces are the range and the
  // result, filled in below.
  FitRecord fit{table.file, choice.efficiency, choice.flange, choice.crystal, model, bins, {}, {}};
  // With no bins there is no mean and no first or last bin, so x0 keeps the default of parse() and
  // the range stays 0 to 0. The range is read from the first and last bin, so it relies on the
  // table listing them in rising order.
  if (!bins.empty()) {
    fit.model.set_x0(reference_x(settings, bins));
    fit.range = {bins.front().low, bins.back().high};
  }
  try {
    // An error of the fit itself is thrown again with the file, efficiency and block in front.
    fit.result = fit_binomial(fit.model, bins);
  } catch (const exogam::Error& error) {
    throw exogam::Error(where + ": " + error.what());
  }
  if (fit.result.degrees_of_freedom == 0)
    err << "qelfit: warning: as many parameters as bins: the curve passes through every point, "
           "and the deviance has no degree of freedom to test it\n";
  // Checked before the report, so a value that cannot be given stops the run with nothing printed
  // to out.
  const auto xs = checked_at(settings, fit, err);

  print_report(out, fit);
  if (!xs.empty()) {
    out << '\n';
    print_at(out, fit, xs);
  }
  // A null file is an output not asked for and is skipped, so the calls below need no test of
  // their own.
  auto write = [](atomic_write::Replacement* file, const std::string& text) {
    if (!file) return;
    file->write(text.data(), text.size());
  };
  // Named *.root, the curve goes out as a ROOT graph, else as CSV.
  if (curve_file)
    write(curve_file, qel::is_root_file_name(settings.curve)
                          ? curve_root(fit, settings.curve_points, settings.curve)
                          : curve_csv(fit, settings.curve_points));
  write(parameters_file, parameters_json(fit));
  write(residuals_file, residuals_csv(fit));
  // Commit only after every text has been written: a failure while writing then leaves the commit
  // undone. files still owns the objects, and this list only borrows them.
  std::vector<atomic_write::Replacement*> all;
  for (auto& file : files) all.push_back(file.get());
  if (!all.empty()) atomic_write::commit_together(all);
}

}  // namespace fit
