/*
 * Fills an energy-to-coefficient map from text that arrives in pieces of any size. A stream or a
 * file feeds the same line cutter, which carries an unfinished line from one piece to the next and
 * stops with a reason when a limit is passed or a NUL byte turns up. After the last piece finish()
 * must be called, and the problem read only after that. The strict loader on top turns a problem
 * or a too small table into an exception.
 */
#include "CrossSectionFile.h"

#include <cerrno>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "FileReading.h"
#include "ProgramError.h"

namespace {

// Cuts the table's bytes into lines as they come and adds each line's record.
class TableLines {
 public:
  explicit TableLines(std::map<double, double>& table) : table_(table) {
    // The classic locale keeps "0.5" readable whatever global locale the program has set.
    fields_.imbue(std::locale::classic());
  }

  // False once the reading must stop; problem() says why.
  bool add(const char* data, std::size_t size) {
    // The size and NUL checks cover the whole piece before any of it is cut, so a refused piece
    // adds no lines; those of earlier pieces stay in the table.
    if (bytes_ + size > kMaxTableBytes) {
      problem_ = "it is longer than " + std::to_string(kMaxTableBytes >> 20) +
                 " MiB: not an attenuation table";
      return false;
    }
    if (const void* nul = std::memchr(data, '\0', size)) {
      // bytes_ counts the earlier pieces: with 65536 bytes before and the NUL at offset 9, the
      // message says byte 65546.
      const auto at =
          bytes_ + static_cast<unsigned long long>(static_cast<const char*>(nul) - data);
      problem_ = "byte " + std::to_string(at + 1) + " is a NUL byte: the file is not text";
      return false;
    }
    bytes_ += size;
    while (size > 0) {
      const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t piece = newline ? static_cast<std::size_t>(newline - data) : size;
      // Only the kept part is capped: with 4000 bytes held and 500 more coming, 96 are appended
      // and the rest is passed over up to the newline.
      if (line_.size() < kMaxTableLineKept)
        line_.append(data, std::min(piece, kMaxTableLineKept - line_.size()));
      if (!newline) return true;
      if (!end_line()) return false;
      data += piece + 1;
      size -= piece + 1;
    }
    return true;
  }

  // Takes a last line that has no newline. It can still pass the line limit, which shows only in
  // problem().
  void finish() {
    if (!line_.empty()) end_line();
  }

  const std::string& problem() const { return problem_; }

 private:
  bool end_line() {
    constexpr double kCm2ToMm2 = 100.0;
    if (++lines_ > kMaxTableLines) {
      problem_ =
          "it has more than " + std::to_string(kMaxTableLines) + " lines: not an attenuation table";
      return false;
    }
    // str() does not reset the stream's state; without clear() the end-of-input flag of one line
    // would make all later lines fail.
    fields_.clear();
    fields_.str(line_);
    line_.clear();
    double energy = 0.0;
    double coefficient = 0.0;  // cm2/g
    if (fields_ >> energy >> coefficient) table_[energy] = kCm2ToMm2 * coefficient;
    return true;
  }

  std::map<double, double>& table_;
  std::istringstream fields_;
  std::string line_;
  long lines_ = 0;
  unsigned long long bytes_ = 0;
  std::string problem_;
};

}  // namespace

std::string read_cross_section_lines(std::istream& in, std::map<double, double>& table) {
  TableLines lines(table);
  char buffer[65536];
  while (in) {
    // A short last read sets the fail bit but still delivers gcount() bytes, so they are added
    // before the loop tests the stream.
    in.read(buffer, sizeof buffer);
    if (!lines.add(buffer, static_cast<std::size_t>(in.gcount()))) return lines.problem();
  }
  lines.finish();
  return lines.problem();
}

bool read_cross_section_file(const std::string& path, std::map<double, double>& table,
                             std::string& problem, bool& opened) {
  TableLines lines(table);
  const file_reading::ReadOutcome read = file_reading::read_file_in_pieces(
      path, [&lines](const char* data, std::size_t size) { return lines.add(data, size); });
  opened = read.end != file_reading::ReadEnd::kCannotOpen;
  switch (read.end) {
    case file_reading::ReadEnd::kCannotOpen:
    case file_reading::ReadEnd::kReadError:
      problem = std::strerror(read.error);
      return false;
    case file_reading::ReadEnd::kNoWriter:
      problem = "it is a FIFO or pipe that nothing writes to (or that ended before its first byte)";
      return false;
    case file_reading::ReadEnd::kStopped:
      problem = lines.problem();
      return false;
    case file_reading::ReadEnd::kEnd:
      break;
  }
  lines.finish();
  problem = lines.problem();
  return problem.empty();
}

std::map<double, double> load_cross_section_table(const std::string& path) {
  std::map<double, double> table;
  std::string problem;
  bool opened = false;
  if (!read_cross_section_file(path, table, problem, opened))
    throw exogam::Error(path +
                        (opened ? ": cannot read the attenuation table: "
                                : ": cannot open the attenuation table: ") +
                        problem);
  // The map counts distinct energies, so two lines with the same energy are still one entry and
  // are refused.
  if (table.size() < 2)
    throw exogam::Error(
        path + ": the attenuation table needs at least two lines of energy and coefficient");
  return table;
}
