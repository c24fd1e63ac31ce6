// The efficiency-definitions reader over arbitrary text: a qel::Error is the
// expected answer to a bad file; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <istream>

#include "EfficiencyDefinitions.h"
#include "TextInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::parse_text(data, size, [](std::istream& in) {
    qel::parse_efficiency_definitions(in, "efficiency.txt");
  });
  return 0;
}
