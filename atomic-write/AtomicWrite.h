#pragma once

#include <stdexcept>
#include <string>

// Writing a whole file so that readers see the old content or the new, never a
// part: used by qelefficiency (through QelCore) and interaction_geometry, which
// share nothing else, so it stands on its own with no dependency.
namespace atomic_write {

// A file that could not be written. The text names the path, the step that failed
// and the system's reason: "'out.csv': write: No space left on device".
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Replaces the file at `path` by `content` as one step: the text goes to a
// temporary file beside it, which is renamed into place only once every byte is
// written and the file is closed. On any failure the temporary file is removed, an
// earlier file at `path` stays whole, and atomic_write::Error says why.
// A special file (a device such as /dev/stdout, a pipe) is written in place instead.
void write_file(const std::string& path, const std::string& content);

}  // namespace atomic_write
