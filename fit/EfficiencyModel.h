#pragma once

#include <string>
#include <vector>

namespace fit {

// A model of an efficiency curve, as ln eps(x) of the parameters p:
// - loglog:N, ln eps = sum_k p[k] u^k (k = 0..N), u = ln(x / x0);
// - radware, the seven-parameter form with a low-energy turnover,
//   ln(eps / unit) = ((A + B x1 + C x1^2)^-G + (D + E y + F y^2)^-G)^(-1/G),
//   x1 = ln(x / 100), y = ln(x / 1000), x in keV. The form is positive for
//   any parameters, so it describes eps in units of kRadWareUnit (a
//   relative scale, as the form is used with relative efficiencies), where an
//   efficiency below 1 has a positive logarithm.
// Shared by qelfit and generate_sample's --efficiency-model.
class EfficiencyModel {
 public:
  static constexpr double kRadWareUnit = 1e-6;

  // "loglog:N" (N from 0 to 8) or "radware"; throws exogam::Error saying what
  // is accepted. `x0` is loglog's reference (ignored by radware).
  static EfficiencyModel parse(const std::string& text, double x0 = 1.0);

  std::string name() const;  // "loglog:2", "radware"
  bool is_loglog() const { return order_ >= 0; }
  double x0() const { return x0_; }
  void set_x0(double x0) { x0_ = x0; }
  std::size_t parameter_count() const;
  std::vector<std::string> parameter_names() const;  // a0.., or A..G

  // Whether ln eps is defined at x for p: x > 0, and for radware both
  // polynomials positive.
  bool defined(const std::vector<double>& p, double x) const;
  // ln eps(x); NaN where not defined().
  double log_efficiency(const std::vector<double>& p, double x) const;
  // d ln eps / dp (g has parameter_count() values).
  void gradient(const std::vector<double>& p, double x, std::vector<double>& g) const;
  // d2 ln eps / dp dp, row-major: zero for loglog (linear in p); for radware
  // by central differences of the analytic gradient.
  void hessian(const std::vector<double>& p, double x, std::vector<double>& h) const;

 private:
  EfficiencyModel(int order, double x0) : order_(order), x0_(x0) {}
  int order_;  // -1: radware
  double x0_;
};

// A model with its parameters, as text: "loglog:X0:a0,a1,..." (order from the
// number of values) or "radware:A,B,C,D,E,F,G". Throws exogam::Error saying
// what is accepted.
struct ModelCurve {
  EfficiencyModel model;
  std::vector<double> parameters;
  double log_efficiency(double x) const { return model.log_efficiency(parameters, x); }
};
ModelCurve parse_model_curve(const std::string& text);

}  // namespace fit
