#include "CrossSectionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "FileDescriptor.h"
#include "ProgramError.h"

namespace {

// Cuts the table's bytes into lines as they come and adds each line's record.
class TableLines {
 public:
  explicit TableLines(std::map<double, double>& table) : table_(table) {
    fields_.imbue(std::locale::classic());
  }

  // False once the reading must stop; problem() says why.
  bool add(const char* data, std::size_t size) {
    if (bytes_ + size > kMaxTableBytes) {
      problem_ = "it is longer than " + std::to_string(kMaxTableBytes >> 20) +
                 " MiB: not an attenuation table";
      return false;
    }
    if (const void* nul = std::memchr(data, '\0', size)) {
      const auto at =
          bytes_ + static_cast<unsigned long long>(static_cast<const char*>(nul) - data);
      problem_ = "byte " + std::to_string(at + 1) + " is a NUL byte: the file is not text";
      return false;
    }
    bytes_ += size;
    while (size > 0) {
      const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t piece = newline ? static_cast<std::size_t>(newline - data) : size;
      if (line_.size() < kMaxTableLineKept)
        line_.append(data, std::min(piece, kMaxTableLineKept - line_.size()));
      if (!newline) return true;
      if (!end_line()) return false;
      data += piece + 1;
      size -= piece + 1;
    }
    return true;
  }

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

std::string ReadCrossSectionLines(std::istream& in, std::map<double, double>& table) {
  TableLines lines(table);
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    if (!lines.add(buffer, static_cast<std::size_t>(in.gcount()))) return lines.problem();
  }
  lines.finish();
  return lines.problem();
}

bool ReadCrossSectionFile(const std::string& path, std::map<double, double>& table,
                          std::string& problem, bool& opened) {
  // Opened without waiting: opening a FIFO that nothing writes to would wait for
  // a writer without end.
  const atomic_write::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  opened = file.get() >= 0;
  if (!opened) {
    problem = std::strerror(errno);
    return false;
  }
  struct stat status {};
  const bool pipe =
      fstat(file.get(), &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
  TableLines lines(table);
  char buffer[65536];
  if (pipe) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) {
      problem = "it is a FIFO or pipe that nothing writes to (or that ended before its first byte)";
      return false;
    }
    if (got > 0 && !lines.add(buffer, static_cast<std::size_t>(got))) {
      problem = lines.problem();
      return false;
    }
  }
  const int flags = fcntl(file.get(), F_GETFL);
  if (flags >= 0) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    if (!lines.add(buffer, static_cast<std::size_t>(got))) {
      problem = lines.problem();
      return false;
    }
  }
  lines.finish();
  problem = lines.problem();
  return problem.empty();
}

std::map<double, double> LoadCrossSectionTable(const std::string& path) {
  std::map<double, double> table;
  std::string problem;
  bool opened = false;
  if (!ReadCrossSectionFile(path, table, problem, opened))
    throw exogam::Error(path +
                        (opened ? ": cannot read the attenuation table: "
                                : ": cannot open the attenuation table: ") +
                        problem);
  if (table.size() < 2)
    throw exogam::Error(
        path + ": the attenuation table needs at least two lines of energy and coefficient");
  return table;
}
