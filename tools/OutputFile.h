#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace sample {

// An output that could not be opened, written or closed; the message names the
// file and the system's reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file written in large chunks. Every write and the close are checked; on any
// failure, and when the object goes before commit(), a partial regular file is
// removed so that no truncated sample is left for a later run to read. Outputs
// that are not regular files (a pipe, /dev/full) are never removed.
class OutputFile {
 public:
  explicit OutputFile(std::string path);  // creates or truncates; throws OutputError
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const char* data, std::size_t size);  // throws OutputError
  void commit();                                   // closes; throws OutputError

 private:
  [[noreturn]] void fail(const std::string& what, int error);
  void discard();

  std::string path_;
  int fd_ = -1;
  bool regular_ = false;
  bool committed_ = false;
};

}  // namespace sample
