#include "HitsCsv.h"

#include <charconv>

namespace {

// Formats straight into the end of `out`, which the list mode grows by a million
// lines: no buffer to copy from.
template <typename T>
void append_number(std::string& out, T value) {
  const std::size_t size = out.size();
  out.resize(size + 32);  // room for the longest double, -2.2250738585072014e-308
  char* const end = std::to_chars(out.data() + size, out.data() + out.size(), value).ptr;
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

void append_hits_csv_line(std::string& out, const Hit& hit, const HitSolution& solution) {
  const auto field = [&out](auto value) {
    append_number(out, value);
    out += ',';
  };
  for (const short whole : {hit.flange, hit.crystal, hit.segment}) field(whole);
  for (const double value : {hit.energy, solution.depth}) field(value);
  if (!solution.converged) {
    out += ",,,,,0\n";
    return;
  }
  const HitAngles& a = solution.angles;
  field(a.theta_rad);
  const std::size_t theta_deg_at = out.size();
  field(a.theta_deg);
  const std::size_t theta_deg_size = out.size() - theta_deg_at;  // with its comma
  for (const double value : {a.x_deg, a.y_deg}) field(value);
  // The angle against z is theta again: its text is copied, not formatted twice.
  if (a.z_deg == a.theta_deg) {
    out.append(out, theta_deg_at, theta_deg_size);
  } else {
    field(a.z_deg);
  }
  out += "1\n";
}
