#pragma once

#include <string>

namespace qel {

// While alive, what is written to standard error is held aside; when it ends,
// standard error is given back and the held text is written to it, less the
// lines that ROOT's libraries print about problems the framework reports
// itself, in its own form and naming the file: "Error in <...>", "Warning in
// <...>" and "R__unzip: ...". Our own lines pass in the order written. Scopes
// may nest. The bundled reader prints no such lines, so there it passes
// everything; with an installed ROOT a user sees each problem once.
class LibraryMessageFilter {
 public:
  LibraryMessageFilter();
  ~LibraryMessageFilter();
  LibraryMessageFilter(const LibraryMessageFilter&) = delete;
  LibraryMessageFilter& operator=(const LibraryMessageFilter&) = delete;

 private:
  int saved_ = -1;  // standard error as it was, or -1 when nothing is held
  int held_ = -1;   // the unnamed file that holds what was written meanwhile
};

// `text` less the lines of ROOT's libraries that LibraryMessageFilter drops.
std::string without_library_messages(const std::string& text);

}  // namespace qel
