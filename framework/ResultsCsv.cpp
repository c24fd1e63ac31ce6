#include "ResultsCsv.h"

#include "ClopperPearson.h"

namespace qel {

void set_efficiency(ResultRow& row) {
  row.efficiency.reset();
  row.error_low = 0;
  row.error_high = 0;
  if (row.total == 0) return;
  const EfficiencyInterval e = efficiency_interval(row.passed, row.total);
  row.efficiency = e.efficiency;
  row.error_low = e.error_low;
  row.error_high = e.error_high;
}

std::string format_results_csv(const std::vector<ResultRow>& rows, bool crystal_column) {
  std::string out = kResultsHeader;
  if (crystal_column) out += std::string(",") + kCrystalColumn;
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
      append_number_text(out, row.error_low);
      out += ',';
      append_number_text(out, row.error_high);
    } else {
      out += ",,";
    }
    if (crystal_column) {
      out += ',';
      out += row.crystal;
    }
    out += '\n';
  }
  return out;
}

}  // namespace qel
