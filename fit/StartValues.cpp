#include "StartValues.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>

namespace fit {
namespace {

struct Point {
  double u, value, weight;
};

// Least-squares polynomial of `order` through the points (Householder QR).
std::vector<double> polynomial_fit(const std::vector<Point>& points, int order) {
  const auto rows = static_cast<Eigen::Index>(points.size());
  Eigen::MatrixXd a(rows, order + 1);
  Eigen::VectorXd b(rows);
  for (Eigen::Index i = 0; i < rows; ++i) {
    const auto& point = points[static_cast<std::size_t>(i)];
    const double w = std::sqrt(point.weight);
    double power = 1.0;
    for (int k = 0; k <= order; ++k, power *= point.u) a(i, k) = w * power;
    b(i) = w * point.value;
  }
  const Eigen::VectorXd c = a.colPivHouseholderQr().solve(b);
  return std::vector<double>(c.data(), c.data() + c.size());
}

// ln of the observed efficiency, kept off 0 and 1, and the weight of its
// binomial variance.
Point observed(const FitBin& bin, double u, double offset) {
  const double eps = (bin.passed + 0.5) / (bin.total + 1.0);
  return {u, std::log(eps) + offset, bin.total * eps / (1.0 - eps)};
}

double highest_log_eps(const EfficiencyModel& model, const std::vector<double>& p,
                       const std::vector<FitBin>& bins) {
  double highest = -HUGE_VAL;
  for (const auto& bin : bins) highest = std::max(highest, model.log_efficiency(p, bin.x));
  return highest;
}

std::vector<double> loglog_start(const EfficiencyModel& model, const std::vector<FitBin>& bins) {
  std::vector<Point> points;
  for (const auto& bin : bins) points.push_back(observed(bin, std::log(bin.x / model.x0()), 0.0));
  const int order = static_cast<int>(model.parameter_count()) - 1;
  auto p = polynomial_fit(points, order);
  // Lower the curve until it lies below 1 at every bin.
  const double highest = highest_log_eps(model, p, bins);
  if (!(highest < std::log(0.99))) p[0] -= highest - std::log(0.99);
  return p;
}

std::vector<double> radware_start(const std::vector<FitBin>& bins) {
  const double offset = -std::log(EfficiencyModel::kRadWareUnit);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < bins.size(); ++i)
    if (bins[i].passed / bins[i].total > bins[peak].passed / bins[peak].total) peak = i;
  std::vector<Point> low, high;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    if (i <= peak) low.push_back(observed(bins[i], std::log(bins[i].x / 100.0), offset));
    if (i >= peak) high.push_back(observed(bins[i], std::log(bins[i].x / 1000.0), offset));
  }
  auto fit_side = [](const std::vector<Point>& points, double slope) {
    if (points.size() >= 3) return polynomial_fit(points, 2);
    if (points.size() == 2) {
      auto line = polynomial_fit(points, 1);
      line.push_back(0.0);
      return line;
    }
    // One point: a steep line through it, so that the other side takes over.
    return std::vector<double>{points[0].value - slope * points[0].u, slope, 0.0};
  };
  const auto p_low = fit_side(low, 5.0);
  const auto q_high = fit_side(high, -1.0);
  // The form lies below the smaller polynomial: lift both a little.
  return {p_low[0] + 0.1, p_low[1], p_low[2], q_high[0] + 0.1, q_high[1], q_high[2], 10.0};
}

}  // namespace

std::vector<double> start_values(const EfficiencyModel& model, const std::vector<FitBin>& bins) {
  if (model.is_loglog()) return loglog_start(model, bins);
  auto p = radware_start(bins);
  // Where the start leaves a polynomial non-positive at a bin or eps at 1,
  // fall back to a flat curve at the mean efficiency, low side steep.
  bool usable = true;
  for (const auto& bin : bins) usable = usable && model.defined(p, bin.x);
  if (!usable || !(highest_log_eps(model, p, bins) < std::log(0.99))) {
    double passed = 0, total = 0;
    for (const auto& bin : bins) passed += bin.passed, total += bin.total;
    const double level =
        std::log((passed + 0.5) / (total + 1.0)) - std::log(EfficiencyModel::kRadWareUnit);
    p = {level + 3.0, 3.0, 0.0, level, 0.0, 0.0, 10.0};
  }
  return p;
}

}  // namespace fit
