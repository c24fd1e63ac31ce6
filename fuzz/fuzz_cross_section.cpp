// The attenuation-table reader over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "CrossSectionFile.h"

// Nothing is caught here, so an exception from the reader ends the run as a finding. Each input
// gets an empty table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::map<double, double> table;
  read_cross_section_lines(in, table);
  return 0;
}
