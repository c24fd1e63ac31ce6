/*
 * Turns model text into an efficiency model and evaluates ln eps, with its first and second
 * derivatives in the parameters, for a polynomial in ln(x / x0) or the RadWare form. The RadWare
 * value and gradient both draw on one set of terms, and the Hessian is built from differences of
 * the gradient. Only log_efficiency checks its point, giving NaN where the model is undefined, so
 * it has to accept a point before the derivatives there are used.
 */
#include "EfficiencyModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "ProgramError.h"

namespace fit {
namespace {

constexpr int kMaxOrder = 8;

// The pieces of the RadWare form at x: the two polynomials, ln S with
// S = P^-G + Q^-G, and the weights P^-G / S and Q^-G / S (in logs, so that a
// large G neither overflows nor underflows).
struct RadWareTerms {
  double x1, y, P, Q, log_s, w_p, w_q, R;
};

// Checks nothing: a P or Q that is not positive has no usable logarithm, and defined() is what
// rejects such terms.
RadWareTerms radware_terms(const std::vector<double>& p, double x) {
  RadWareTerms t{};
  t.x1 = std::log(x / 100.0);
  t.y = std::log(x / 1000.0);
  t.P = p[0] + p[1] * t.x1 + p[2] * t.x1 * t.x1;
  t.Q = p[3] + p[4] * t.y + p[5] * t.y * t.y;
  const double G = p[6];
  const double a = -G * std::log(t.P);
  const double b = -G * std::log(t.Q);
  // Taking out the larger exponent keeps the sum between 1 and 2. With a = 1000 and b = 990,
  // exp(a) would overflow, but 1 + exp(-10) gives log_s = 1000.000045.
  const double m = std::max(a, b);
  t.log_s = m + std::log(std::exp(a - m) + std::exp(b - m));
  t.w_p = std::exp(a - t.log_s);
  t.w_q = std::exp(b - t.log_s);
  t.R = std::exp(-t.log_s / G);
  return t;
}

bool parse_number(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so stop == end refuses "1x"; it also
  // reads "inf" and "nan", which isfinite refuses.
  return !text.empty() && error == std::errc() && stop == end && std::isfinite(value);
}

// "1,-2.5,3" as numbers; false when one is not a finite number.
bool parse_numbers(const std::string& text, std::vector<double>& values) {
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    double value = 0;
    // An empty piece fails here, so "1,,2" and a trailing comma are refused; values then still
    // holds the numbers read before it.
    if (!parse_number(text.substr(start, comma - start), value)) return false;
    values.push_back(value);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

ModelCurve parse_model_curve(const std::string& text) {
  const std::string usage = "model '" + text + "' is not loglog:X0:a0,a1,... (X0 > 0, up to " +
                            std::to_string(kMaxOrder + 1) +
                            " coefficients) or radware:A,B,C,D,E,F,G (G not 0)";
  std::vector<double> values;
  if (text.compare(0, 8, "radware:") == 0) {
    if (!parse_numbers(text.substr(8), values) || values.size() != 7 || values[6] == 0.0)
      throw exogam::Error(usage);
    return {EfficiencyModel::parse("radware"), values};
  }
  if (text.compare(0, 7, "loglog:") == 0) {
    const auto colon = text.find(':', 7);
    double x0 = 0;
    if (colon == std::string::npos || !parse_number(text.substr(7, colon - 7), x0) || !(x0 > 0) ||
        !parse_numbers(text.substr(colon + 1), values) ||
        values.size() > static_cast<std::size_t>(kMaxOrder) + 1)
      throw exogam::Error(usage);
    // The order follows from the number of coefficients: "loglog:100:1,2,3" gives order 2 with x0
    // = 100.
    return {EfficiencyModel::parse("loglog:" + std::to_string(values.size() - 1), x0), values};
  }
  throw exogam::Error(usage);
}

EfficiencyModel EfficiencyModel::parse(const std::string& text, double x0) {
  if (text == "radware") return EfficiencyModel(-1, x0);
  const std::string prefix = "loglog:";
  if (text.compare(0, prefix.size(), prefix) == 0) {
    int order = -1;
    const char* begin = text.data() + prefix.size();
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, order);
    // from_chars accepts a minus sign, so the lower bound is needed: -1 is the order that radware
    // is built with.
    if (error == std::errc() && stop == end && begin != end && order >= 0 && order <= kMaxOrder)
      return EfficiencyModel(order, x0);
  }
  throw exogam::Error("model '" + text + "' is not one of loglog:N (N from 0 to " +
                      std::to_string(kMaxOrder) + ") or radware");
}

std::string EfficiencyModel::name() const {
  return is_loglog() ? "loglog:" + std::to_string(order_) : "radware";
}

std::size_t EfficiencyModel::parameter_count() const {
  return is_loglog() ? static_cast<std::size_t>(order_) + 1 : 7;
}

std::vector<std::string> EfficiencyModel::parameter_names() const {
  if (!is_loglog()) return {"A", "B", "C", "D", "E", "F", "G"};
  std::vector<std::string> names;
  for (int k = 0; k <= order_; ++k) names.push_back("a" + std::to_string(k));
  return names;
}

bool EfficiencyModel::defined(const std::vector<double>& p, double x) const {
  // Written as a negation so that a NaN x is refused too.
  if (!(x > 0.0) || !std::isfinite(x)) return false;
  if (is_loglog()) return true;
  const auto t = radware_terms(p, x);
  // G needs its own test: at G = 0 the terms give R = exp(-inf) = 0, which is finite and would
  // pass.
  return t.P > 0.0 && t.Q > 0.0 && p[6] != 0.0 && std::isfinite(t.R);
}

double EfficiencyModel::log_efficiency(const std::vector<double>& p, double x) const {
  // The fit relies on this NaN: its test !(f < 0.0) fails on it, and the line search steps back.
  if (!defined(p, x)) return std::numeric_limits<double>::quiet_NaN();
  if (is_loglog()) {
    const double u = std::log(x / x0_);
    double value = 0.0;
    // Horner's scheme from the highest coefficient down; for order 2 this is (p[2] u + p[1]) u +
    // p[0].
    for (int k = order_; k >= 0; --k) value = value * u + p[static_cast<std::size_t>(k)];
    return value;
  }
  // The unit scales eps by a constant factor, so it adds a term free of the parameters and is
  // absent from the gradient.
  return radware_terms(p, x).R + std::log(kRadWareUnit);
}

void EfficiencyModel::gradient(const std::vector<double>& p, double x,
                               std::vector<double>& g) const {
  g.assign(parameter_count(), 0.0);
  if (is_loglog()) {
    const double u = std::log(x / x0_);
    double power = 1.0;
    for (auto& value : g) {
      value = power;
      power *= u;
    }
    return;
  }
  const auto t = radware_terms(p, x);
  const double G = p[6];
  // dR/dP = R P^(-G-1) / S, and the same for Q.
  const double d_p = t.R * t.w_p / t.P;
  const double d_q = t.R * t.w_q / t.Q;
  g[0] = d_p;
  g[1] = d_p * t.x1;
  g[2] = d_p * t.x1 * t.x1;
  g[3] = d_q;
  g[4] = d_q * t.y;
  g[5] = d_q * t.y * t.y;
  // ln R = -ln S / G.
  g[6] = t.R * (t.log_s / (G * G) + (t.w_p * std::log(t.P) + t.w_q * std::log(t.Q)) / G);
}

void EfficiencyModel::hessian(const std::vector<double>& p, double x,
                              std::vector<double>& h) const {
  const std::size_t n = parameter_count();
  h.assign(n * n, 0.0);
  // The polynomial is linear in its coefficients, so its second derivatives are exactly zero.
  if (is_loglog()) return;
  std::vector<double> shifted = p;
  std::vector<double> up, down;
  for (std::size_t j = 0; j < n; ++j) {
    // The step grows with the parameter but has a floor: 2e-3 for a value of 200, 1e-5 for any
    // value within 1 of zero.
    const double step = 1e-5 * std::max(1.0, std::abs(p[j]));
    shifted[j] = p[j] + step;
    gradient(shifted, x, up);
    shifted[j] = p[j] - step;
    gradient(shifted, x, down);
    // Puts back the exact value, so that the next column shifts one parameter only.
    shifted[j] = p[j];
    for (std::size_t i = 0; i < n; ++i) h[i * n + j] = (up[i] - down[i]) / (2.0 * step);
  }
  // Differencing leaves h[i,j] and h[j,i] slightly unequal; their mean keeps the information
  // matrix of the fit symmetric, as its Cholesky factorisations assume.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < i; ++j)
      h[i * n + j] = h[j * n + i] = (h[i * n + j] + h[j * n + i]) / 2;
}

}  // namespace fit
