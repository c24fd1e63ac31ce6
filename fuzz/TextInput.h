#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "Errors.h"

namespace fuzz_support {

// Hands the input to `parse` as a text stream. A qel::Error is the expected
// answer to a bad file; anything else escapes as a finding.
template <typename Parse>
void parse_text(const std::uint8_t* data, std::size_t size, Parse parse) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    parse(in);
  } catch (const qel::Error&) {
  }
}

}  // namespace fuzz_support
