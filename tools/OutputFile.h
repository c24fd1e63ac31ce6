#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ByteSink.h"

namespace sample {

// An output that could not be opened, written or closed; the message names the
// file and the system's reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file replaced as one step. The bytes go to a temporary file beside the
// target, which commit() syncs and renames over it; until then the target, if
// it existed, is untouched. A failed write, an object that goes before
// commit(), and SIGINT, SIGTERM or SIGHUP all remove the temporary file, so no
// partial file is ever left. A target that is not a regular file (/dev/stdout,
// a pipe) is written in place; when the format rewrites earlier bytes
// (`Access::rewrites`), the bytes are first gathered in an unnamed scratch file
// and copied to it by commit().
class OutputFile : public root_writer::ByteSink {
 public:
  enum class Access { appends, rewrites };

  OutputFile(std::string path, Access access);  // throws OutputError
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether the target is a special file written in place.
  bool in_place() const { return in_place_; }

  void write(const char* data, std::size_t size) { append(data, size); }
  void append(const void* data, std::size_t size) override;  // throws OutputError
  void overwrite(std::uint64_t offset, const void* data, std::size_t size) override;
  void commit();  // throws OutputError

 private:
  [[noreturn]] void fail(const std::string& what, int error);
  void copy_scratch_to_target();
  void discard();

  std::string path_;
  std::string temporary_;  // empty when the target is written in place
  int fd_ = -1;            // the temporary, scratch or special file
  int target_fd_ = -1;     // the special file, when a scratch file gathers the bytes
  bool in_place_ = false;
  bool committed_ = false;
};

}  // namespace sample
