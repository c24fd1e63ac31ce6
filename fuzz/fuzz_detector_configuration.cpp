// The detector-configuration reader over arbitrary text: a qel::Error is the
// expected answer to a bad file; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "DetectorConfiguration.h"
#include "Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    qel::parse_detector_configuration(in, "exogam.txt");
  } catch (const qel::Error&) {
  }
  return 0;
}
