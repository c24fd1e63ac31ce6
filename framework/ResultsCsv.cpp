#include "ResultsCsv.h"

#include "ClopperPearson.h"

namespace qel {

void set_efficiency(ResultRow& row) {
  row.efficiency.reset();
  row.lower = 0;
  row.upper = 0;
  if (row.total == 0) return;
  row.efficiency = static_cast<double>(row.passed) / static_cast<double>(row.total);
  const Interval interval = clopper_pearson(row.passed, row.total);
  row.lower = interval.lower;
  row.upper = interval.upper;
}

std::string format_results_csv(const std::vector<ResultRow>& rows) {
  std::string out = kResultsHeader;
  out += '\n';
  for (const auto& row : rows) {
    out += row.name;
    out += ',';
    out += row.flange;
    out += ',';
    append_number_text(out, row.bin_low);
    out += ',';
    append_number_text(out, row.bin_high);
    out += ',';
    append_number_text(out, row.total);
    out += ',';
    append_number_text(out, row.passed);
    out += ',';
    if (row.efficiency) {
      append_number_text(out, *row.efficiency);
      out += ',';
      append_number_text(out, *row.efficiency - row.lower);
      out += ',';
      append_number_text(out, row.upper - *row.efficiency);
    } else {
      out += ",,";
    }
    out += '\n';
  }
  return out;
}

}  // namespace qel
