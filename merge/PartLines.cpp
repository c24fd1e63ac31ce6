/*
 * Splits a stream into lines byte by byte through its buffer, so that a line's length is bounded
 * while it is read.
 */
#include "PartLines.h"

#include "Errors.h"

namespace qel {

bool read_part_line(std::istream& in, std::string& line, bool& ended, std::size_t max_line,
                    const std::string& where, const char* what) {
  line.clear();
  std::streambuf* buffer = in.rdbuf();
  for (;;) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // Bytes after the last '\n' still count as a line; only an empty rest returns false.
      ended = false;
      return !line.empty();
    }
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ended = true;
      return true;
    }
    if (line.size() >= max_line)
      throw Error(where + "line longer than " + std::to_string(max_line) + " bytes: not a " + what);
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace qel
