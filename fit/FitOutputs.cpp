/*
 * Turns a finished fit into text for people and for other programs, and reads extra x values from
 * a text file. The writers take the same FitRecord and leave it unchanged; its bins, result.fitted
 * and result.residuals run in parallel, so index i means the same bin in each. The curve is
 * sampled in one place, which the CSV here and the ROOT graph share, so both formats carry the
 * same points. Uncertainties of the curve come from evaluate() as errors of ln eps and are turned
 * into errors of eps here.
 */
#include "FitOutputs.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ProgramError.h"
#include "ResultsCsv.h"
#include "ShownWord.h"

namespace fit {
namespace {

std::string shortest(double value) {
  // NaN is spelled out here, so it never reaches number_text; infinities do.
  if (std::isnan(value)) return "nan";
  return qel::number_text(value);
}

// Counts in full (they are whole numbers of entries, or effective counts).
std::string count(double value) {
  // Fifteen significant digits keep a large count readable: 12345678 prints as such, where a
  // stream's default six digits would give 1.23457e+07.
  std::ostringstream text;
  text << std::setprecision(15) << value;
  return text.str();
}

// Formats on a stream of its own, so the fixed notation and precision that print_report sets on
// its output do not leak into these numbers.
std::string six(double value) {
  std::ostringstream text;
  text << std::setprecision(6) << value;
  return text.str();
}

}  // namespace

void print_report(std::ostream& out, const FitRecord& fit) {
  const auto& r = fit.result;
  const auto names = fit.model.parameter_names();
  out << "fit of " << fit.efficiency << ", block " << block_name(fit.flange, fit.crystal) << ", in "
      << fit.results_file << "\nmodel " << fit.model.name();
  if (fit.model.is_loglog())
    out << ", x0 = " << six(fit.model.x0());
  else
    out << ", eps in units of " << six(EfficiencyModel::kRadWareUnit);
  out << ", over [" << six(fit.range.first) << ", " << six(fit.range.second) << "] ("
      << fit.bins.size() << " bins with entries)\n\n";

  out << std::left << std::setw(10) << "parameter" << std::right << std::setw(16) << "value"
      << std::setw(16) << "uncertainty" << '\n';
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Parameter i is row and column i of the covariance matrix. Eigen's index type is signed,
    // hence the cast.
    const auto k = static_cast<Eigen::Index>(i);
    out << std::left << std::setw(10) << names[i] << std::right << std::setw(16)
        << std::setprecision(8) << r.parameters[i] << std::setw(16) << std::setprecision(4)
        << std::sqrt(r.covariance(k, k)) << '\n';
  }
  out << "\ncorrelation\n" << std::setw(10) << "";
  for (const auto& name : names) out << std::setw(8) << name;
  // Fixed notation with three decimals keeps the matrix aligned: the widest entry, -1.000, fits
  // the eight columns. It stays in force until the defaultfloat after the loop.
  out << '\n' << std::fixed << std::setprecision(3);
  for (std::size_t i = 0; i < names.size(); ++i) {
    out << std::left << std::setw(10) << names[i] << std::right;
    const auto a = static_cast<Eigen::Index>(i);
    for (std::size_t j = 0; j < names.size(); ++j) {
      const auto b = static_cast<Eigen::Index>(j);
      // The covariance divided by both standard deviations: variances 4 and 9 with covariance 3
      // give 3 / sqrt(36) = 0.5, and the diagonal gives 1.
      out << std::setw(8)
          << r.covariance(a, b) / std::sqrt(r.covariance(a, a) * r.covariance(b, b));
    }
    out << '\n';
  }
  // This resets the notation only; the precision stays at 3. The numbers below are therefore
  // formatted by six() or count(), or set their own precision.
  out << std::defaultfloat;
  out << "\ndeviance " << six(r.deviance) << " on " << r.degrees_of_freedom
      << " degrees of freedom, p-value "
      << (r.degrees_of_freedom > 0 ? six(r.p_value) : std::string("none (no degree of freedom)"))
      << "\n\n";

  // These widths must stay equal, column by column, to those of the rows printed in the loop
  // below.
  out << std::setw(12) << "bin_low" << std::setw(12) << "bin_high" << std::setw(12) << "x"
      << std::setw(14) << "total" << std::setw(14) << "passed" << std::setw(14) << "efficiency"
      << std::setw(14) << "fitted" << std::setw(10) << "residual" << '\n';
  for (std::size_t i = 0; i < fit.bins.size(); ++i) {
    const auto& bin = fit.bins[i];
    // choose_bins drops bins without a positive total, which keeps passed / total defined here and
    // in residuals_csv.
    out << std::setw(12) << six(bin.low) << std::setw(12) << six(bin.high) << std::setw(12)
        << six(bin.x) << std::setw(14) << count(bin.total) << std::setw(14) << count(bin.passed)
        << std::setw(14) << six(bin.passed / bin.total) << std::setw(14) << six(r.fitted[i])
        << std::setw(10) << std::fixed << std::setprecision(3) << r.residuals[i]
        << std::defaultfloat << '\n';
  }
}

void print_at(std::ostream& out, const FitRecord& fit, const std::vector<double>& xs) {
  for (const double x : xs) {
    const auto point = evaluate(fit.model, fit.result, x);
    const double eps = std::exp(point.log_eps);
    // Since eps = exp(ln eps), a small error of ln eps becomes eps times that error: eps 0.2 with
    // a log error of 0.01 prints +- 0.002.
    out << "at x = " << six(x) << ": efficiency " << six(eps) << " +- "
        << six(eps * point.log_eps_error) << '\n';
  }
}

// Steps by a constant factor from low to high: three points from 100 to 10000 are 100, 1000 and
// 10000. A count of zero or less gives no rows. When the range does not start above 0 the first
// bin is read, so the record must then hold at least one.
std::vector<CurveRow> curve_rows(const FitRecord& fit, int points) {
  // The lowest bin may start at 0, where ln x is undefined: start at its centre.
  const double low = fit.range.first > 0 ? fit.range.first : fit.bins.front().x;
  const double high = fit.range.second;
  std::vector<CurveRow> rows;
  for (int i = 0; i < points; ++i) {
    const double t = points > 1 ? static_cast<double>(i) / (points - 1) : 0.0;
    // The last point is set to high itself, because exp(log()) may round to a value just beside
    // the edge. With a single point, that point is high.
    const double x = i == points - 1 ? high : low * std::exp(t * std::log(high / low));
    const auto point = evaluate(fit.model, fit.result, x);
    const double eps = std::exp(point.log_eps);
    rows.push_back({x, eps, eps * point.log_eps_error});
  }
  return rows;
}

std::string curve_csv(const FitRecord& fit, int points) {
  std::string text = "x,efficiency,error,low,high\n";
  for (const auto& row : curve_rows(fit, points))
    text += shortest(row.x) + ',' + shortest(row.eps) + ',' + shortest(row.error) + ',' +
            shortest(row.eps - row.error) + ',' + shortest(row.eps + row.error) + '\n';
  return text;
}

std::string residuals_csv(const FitRecord& fit) {
  std::string text =
      "bin_low,bin_high,x,total,passed,efficiency,error_low,error_high,fitted,residual\n";
  for (std::size_t i = 0; i < fit.bins.size(); ++i) {
    const auto& bin = fit.bins[i];
    // The order of these values must follow the header line above. error_low and error_high are
    // the interval taken from the results file, not an uncertainty of the fit.
    text += shortest(bin.low) + ',' + shortest(bin.high) + ',' + shortest(bin.x) + ',' +
            shortest(bin.total) + ',' + shortest(bin.passed) + ',' +
            shortest(bin.passed / bin.total) + ',' + shortest(bin.error_low) + ',' +
            shortest(bin.error_high) + ',' + shortest(fit.result.fitted[i]) + ',' +
            shortest(fit.result.residuals[i]) + '\n';
  }
  return text;
}

std::string parameters_json(const FitRecord& fit) {
  const auto& r = fit.result;
  const auto names = fit.model.parameter_names();
  // ordered_json keeps keys in the order they are added, where plain nlohmann::json would sort
  // them by name.
  nlohmann::ordered_json json;
  json["results"] = fit.results_file;
  json["efficiency"] = fit.efficiency;
  // The block is split over two keys: crystal 0 of flange 3 gives block "3" and crystal "0", and
  // without a crystal the second key is absent.
  json["block"] = fit.flange;
  if (!fit.crystal.empty()) json["crystal"] = fit.crystal;
  json["model"] = fit.model.name();
  // The parameters mean nothing without their scale, so the file carries x0 for loglog or the unit
  // of eps for radware.
  if (fit.model.is_loglog())
    json["x0"] = fit.model.x0();
  else
    json["unit"] = EfficiencyModel::kRadWareUnit;
  json["range"] = {fit.range.first, fit.range.second};
  json["bins"] = fit.bins.size();
  json["parameters"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto k = static_cast<Eigen::Index>(i);
    // Each inner pair starts with a string, so nlohmann reads the braces as one object with three
    // keys. The range above, a pair of plain numbers, becomes an array.
    json["parameters"].push_back({{"name", names[i]},
                                  {"value", r.parameters[i]},
                                  {"uncertainty", std::sqrt(r.covariance(k, k))}});
  }
  // ordered_json stores its keys in a vector, so adding another key to json may move the elements
  // and leave this reference dangling. Finish with it before the next key is added.
  auto& covariance = json["covariance"] = nlohmann::ordered_json::array();
  for (Eigen::Index i = 0; i < r.covariance.rows(); ++i) {
    auto row = nlohmann::ordered_json::array();
    for (Eigen::Index j = 0; j < r.covariance.cols(); ++j) row.push_back(r.covariance(i, j));
    covariance.push_back(row);
  }
  json["deviance"] = r.deviance;
  json["degrees_of_freedom"] = r.degrees_of_freedom;
  // Without a degree of freedom there is no test, which null tells apart from a p-value of 0.
  if (r.degrees_of_freedom > 0)
    json["p_value"] = r.p_value;
  else
    json["p_value"] = nullptr;
  return json.dump(2) + '\n';
}

std::vector<double> read_at_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw exogam::Error(path + ": cannot be read; check the --at-file name");
  std::vector<double> xs;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    // Commas, tabs and the '\r' of Windows line ends become blanks, so the stream below splits on
    // blanks alone and "100, 200" gives two words.
    for (auto& c : line)
      if (c == ',' || c == '\t' || c == '\r') c = ' ';
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      double value = 0;
      // from_chars ignores the locale and stops at the first character it cannot use, so the word
      // counts only if it was consumed to its end: "12keV" stops at 'k' and is refused. It also
      // accepts "inf" and "nan", which the isfinite test turns away.
      const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
      if (error != std::errc() || stop != word.data() + word.size() || !std::isfinite(value))
        throw exogam::Error(path + ":" + std::to_string(number) + ": '" +
                            command_line::shown_word(word) + "' is not a number");
      xs.push_back(value);
    }
  }
  // getline ends the loop on a read error as well as at the end of the file. Testing this first
  // keeps a failed read from being reported as an empty file.
  if (in.bad()) throw exogam::Error(path + ": read failed");
  if (xs.empty()) throw exogam::Error(path + ": holds no x value; give one or more a line");
  return xs;
}

}  // namespace fit
