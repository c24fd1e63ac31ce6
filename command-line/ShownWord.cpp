/*
 * Escapes a word byte by byte, giving at most 160 characters before any length note.
 */
#include "ShownWord.h"

namespace command_line {

std::string shown_word(std::string_view word) {
  constexpr std::size_t kShown = 40;
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (const char c : word.substr(0, kShown)) {
    // Where char is signed, 0xE9 would make the first kHex index negative; unsigned gives 14, then
    // 9.
    const auto byte = static_cast<unsigned char>(c);
    // A space fails this test too and becomes \x20.
    if (byte > 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xFu];
    }
  }
  if (word.size() > kShown) out += "... (" + std::to_string(word.size()) + " bytes)";
  return out;
}

}  // namespace command_line
