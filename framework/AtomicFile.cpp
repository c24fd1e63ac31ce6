#include "AtomicFile.h"

#include "AtomicWrite.h"
#include "Errors.h"

namespace qel {

// The writing itself is shared with interaction_geometry; the framework only says
// which file it was, in its own error type.
void write_file_atomically(const std::string& path, const std::string& content) {
  try {
    atomic_write::write_file(path, content);
  } catch (const atomic_write::Error& error) {
    throw Error(std::string("cannot write results file ") + error.what());
  }
}

}  // namespace qel
