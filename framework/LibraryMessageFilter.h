#pragma once

#include <string>

namespace qel {

// While alive, what is written to standard error is held aside; when it ends,
// standard error is given back and the held text is written to it, less the
// lines that ROOT's libraries print about what the framework handles or
// reports itself: their warnings ("Warning in <...>": a tree without entries,
// which the chain leaves out), and, when the scope ends by an error of ours
// that names the file (an exception on its way out), their errors too
// ("Error in <...>", "R__unzip: ..."). An error of ROOT's in a scope that ends
// well is kept: it may tell of a problem that nothing else reports. Our own
// lines pass in the order written. Scopes may nest. The bundled reader prints
// no such lines, so there everything passes; with an installed ROOT a user
// sees each problem once, in our form.
class LibraryMessageFilter {
 public:
  LibraryMessageFilter();
  ~LibraryMessageFilter();
  LibraryMessageFilter(const LibraryMessageFilter&) = delete;
  LibraryMessageFilter& operator=(const LibraryMessageFilter&) = delete;

 private:
  int exceptions_;  // the exceptions on their way out when the scope began
  int saved_ = -1;  // standard error as it was, or -1 when nothing is held
  int held_ = -1;   // the unnamed file that holds what was written meanwhile
};

// `text` less ROOT's warning lines, and, with `errors_too`, its error lines.
std::string without_library_messages(const std::string& text, bool errors_too);

}  // namespace qel
