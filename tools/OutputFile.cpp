/*
 * Feeds a file's bytes to an atomic_write::Replacement, or first to a scratch file when the target
 * is written in place and the format rewrites earlier bytes. append() and overwrite() meet in
 * put(), which picks between the two by scratch_fd_; commit() copies the scratch file across, if
 * there is one, before it commits the target. Write and commit errors go through fail(), which
 * discards the pending output and throws exogam::Error with the path and the system's reason.
 */
#include "OutputFile.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sample {

namespace {

int scratch_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/generate_sample.XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  // The descriptor keeps the data alive without a name, so the system frees the space on close or
  // when the process dies.
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// The words of a message for each step atomic_write names.
std::string failed_step(const std::string& step) {
  if (step == "fsync") return "cannot sync";
  if (step == "close") return "cannot close";
  if (step == "rename") return "cannot rename onto";
  if (step == "fchmod") return "cannot set the mode of";
  if (step == "open") return "cannot open";
  if (step == "interrupted") return "interrupted while writing";
  return "cannot write";
}

}  // namespace

OutputFile::OutputFile(std::string path, Access access) : path_(std::move(path)) {
  try {
    target_ = std::make_unique<atomic_write::Replacement>(path_);
  } catch (const atomic_write::Error& error) {
    if (error.step() == atomic_write::kCreateStep)
      throw exogam::Error("cannot create '" + path_ + "': " + std::strerror(error.error_number()) +
                          " (check that the folder exists and is writable)");
    if (error.error_number() == ENAMETOOLONG)  // the step says how long, and the limit
      throw exogam::Error("cannot write '" + path_ + "': " + error.step());
    throw exogam::Error(failed_step(error.step()) + " '" + path_ +
                        "': " + std::strerror(error.error_number()));
  }
  // Bytes already sent to a pipe can't be rewritten, so only this combination needs the scratch
  // file; otherwise scratch_fd_ stays -1, which put() and commit() take as none.
  if (target_->in_place() && access == Access::rewrites) {
    scratch_fd_ = scratch_file();
    if (scratch_fd_ < 0) fail("cannot create a scratch file for", errno);
  }
}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::append(const void* data, std::size_t size) {
  put(nullptr, data, size);
}

void OutputFile::overwrite(std::uint64_t offset, const void* data, std::size_t size) {
  put(&offset, data, size);
}

void OutputFile::put(std::uint64_t* offset, const void* data, std::size_t size) {
  if (scratch_fd_ >= 0) {
    int error = 0;
    atomic_write::write_all(scratch_fd_, data, size, offset, error);
    if (error != 0) fail("cannot write", error);
    return;
  }
  try {
    if (offset != nullptr) {
      target_->write_at(*offset, data, size);
    } else {
      target_->write(data, size);
    }
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
}

void OutputFile::copy_scratch_to_target() {
  std::vector<char> chunk(std::size_t{1} << 20);
  std::uint64_t at = 0;
  for (;;) {
    // pread takes its own offset, so the descriptor's position, left wherever the writes ended,
    // needs no rewinding. A short read is harmless because `at` advances by the bytes got, and 0
    // marks the end.
    const ssize_t got = ::pread(scratch_fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("cannot read back the scratch file of", errno);
    }
    if (got == 0) return;
    at += static_cast<std::uint64_t>(got);
    target_->write(chunk.data(), static_cast<std::size_t>(got));
  }
}

void OutputFile::commit() {
  try {
    // The copy must come before the target's commit, and inside the try, since its
    // target_->write() reports errors as atomic_write::Error too.
    if (scratch_fd_ >= 0) copy_scratch_to_target();
    target_->commit();
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
  discard();
}

// `error` is a copy of errno taken by the caller, so the close in discard() can't change the
// reason reported.
void OutputFile::fail(const std::string& what, int error) {
  discard();
  throw exogam::Error(what + " '" + path_ + "': " + std::strerror(error));
}

void OutputFile::fail(const atomic_write::Error& error) {
  fail(failed_step(error.step()), error.error_number());
}

void OutputFile::discard() {
  if (scratch_fd_ >= 0) ::close(scratch_fd_);
  // Runs again from the destructor after commit() or fail(); the -1 keeps a descriptor from being
  // closed twice.
  scratch_fd_ = -1;
  target_->discard();
}

}  // namespace sample
