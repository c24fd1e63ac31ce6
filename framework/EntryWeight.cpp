/*
 * Words the refusal of a weight that weight_accepted() turned down; NaN, infinities and negatives
 * return first, which leaves the last line the finite positive weights out of range.
 */
#include "EntryWeight.h"

#include <cmath>

#include "ResultsCsv.h"

namespace qel {

std::string weight_refusal(double w) {
  const std::string accepted = "a weight is 0 or a number from 1e-100 to 1e100";
  if (std::isnan(w)) return "nan, which has no sum; " + accepted;
  if (std::isinf(w)) return number_text(w) + ", which has no sum; " + accepted;
  if (w < 0)
    return number_text(w) + ", below zero: an efficiency of negative weights is no probability; " +
           accepted;
  return number_text(w) + "; " + accepted;
}

}  // namespace qel
