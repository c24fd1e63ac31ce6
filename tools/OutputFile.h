#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "AtomicWrite.h"
#include "ByteSink.h"
#include "ProgramError.h"

namespace sample {

// A file replaced as one step, through atomic_write::Replacement: the bytes go
// to a temporary file beside the target, which commit() syncs and renames over
// it; until then the target, if it existed, is untouched. A failed write, an
// object that goes before commit(), the end of the process without commit()
// and the signals Replacement names all remove the temporary file; one left
// by a killed run is removed by the next run that writes the same target. A
// target that is not a regular file (/dev/stdout, a pipe, a symbolic link) is
// written in place; when the format rewrites earlier bytes
// (`Access::rewrites`), the bytes are first gathered in an unnamed scratch file
// and copied to it by commit().
class OutputFile : public root_writer::ByteSink {
 public:
  enum class Access { appends, rewrites };

  // Each throws exogam::Error, naming the file and the system's reason.
  OutputFile(std::string path, Access access);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Whether the target is a special file written in place.
  bool in_place() const { return target_->in_place(); }

  void append(const void* data, std::size_t size) override;
  void overwrite(std::uint64_t offset, const void* data, std::size_t size) override;
  void commit();

 private:
  [[noreturn]] void fail(const std::string& what, int error);
  [[noreturn]] void fail(const atomic_write::Error& error);
  // Appends (`offset` null) or rewrites at *offset, in the scratch file when
  // there is one, else in the target.
  void put(std::uint64_t* offset, const void* data, std::size_t size);
  void copy_scratch_to_target();
  void discard();

  std::string path_;
  std::unique_ptr<atomic_write::Replacement> target_;
  int scratch_fd_ = -1;  // gathers the bytes of a rewritten format for a special file
};

}  // namespace sample
