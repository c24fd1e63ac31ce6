/*
 * Wraps atomic_write::Replacement so that callers meet only qel::Error. A PendingFile owns one
 * replacement from construction on; write fills it, and replace_together commits one or several.
 */
#include "AtomicFile.h"

#include <cstring>

#include "AtomicWrite.h"
#include "Errors.h"

namespace qel {

namespace {

// Joins path, failed step and the system's text for the error number into one message.
[[noreturn]] void fail(const atomic_write::Error& error) {
  throw Error(error.path() + ": cannot write the results file: " + error.step() + ": " +
              std::strerror(error.error_number()));
}

}  // namespace

// The writing itself is shared with interaction_geometry and generate_sample; the
// framework only says which file it was, in its own error type.
void write_file_atomically(const std::string& path, const std::string& content) {
  PendingFile(path).replace(content);
}

PendingFile::PendingFile(const std::string& path) {
  try {
    file_ = std::make_unique<atomic_write::Replacement>(path);
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
}

// Defined here, where Replacement is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
PendingFile::~PendingFile() = default;

void PendingFile::replace(const std::string& content) {
  write(content);
  // A single file takes the same commit path as a group of one.
  replace_together({this});
}

void PendingFile::write(const std::string& content) {
  try {
    file_->write(content.data(), content.size());
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
}

const std::string& PendingFile::path() const {
  return file_->path();
}

void replace_together(const std::vector<PendingFile*>& files,
                      const std::vector<std::string>& remove) {
  std::vector<atomic_write::Replacement*> replacements;
  // The pointers are borrowed: each PendingFile keeps its replacement.
  for (PendingFile* file : files) replacements.push_back(file->file_.get());
  try {
    atomic_write::commit_together(replacements, remove);
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
}

}  // namespace qel
