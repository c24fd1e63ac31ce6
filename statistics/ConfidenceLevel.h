#pragma once

namespace qel {

// The probability content of one standard deviation of a normal distribution,
// erf(1/sqrt(2)) = 68.27 %: the usual "1 sigma" interval of an efficiency.
constexpr double kOneSigma = 0.682689492137085897;

// Throws qel::Error unless `level` lies strictly between 0 and 1: an interval
// holding no probability or all of it is no interval.
void check_level(double level);

// The normal quantile z with P(-z < Z < z) = level: 1 at kOneSigma.
double two_sided_z(double level);

}  // namespace qel
