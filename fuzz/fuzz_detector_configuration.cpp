// The detector-configuration reader over arbitrary text: a qel::Error is the
// expected answer to a bad file; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <istream>

#include "DetectorConfiguration.h"
#include "TextInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::parse_text(
      data, size, [](std::istream& in) { qel::parse_detector_configuration(in, "exogam.txt"); });
  return 0;
}
