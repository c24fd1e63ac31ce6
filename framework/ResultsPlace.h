#pragma once

#include <sys/types.h>

#include <string>

namespace qel {

// A results file as the system identifies it: the file itself when it exists,
// else its folder and last name (after end_of_links), so that "r.csv",
// "./r.csv" and a link to it are one file before it exists.
struct ResultsPlace {
  bool known = false;    // false: neither the file nor its folder is there
  bool exists = false;   // the file is there
  bool regular = false;  // ... and is a regular file (not a device or pipe)
  dev_t device = 0;      // of the file, or of its folder
  ino_t inode = 0;
  std::string last;  // the last name, when the file is not there
};
ResultsPlace results_place(const std::string& path);
bool same_place(const ResultsPlace& a, const ResultsPlace& b);

// Where a results file at `path` is written when nothing is there yet: a
// symbolic link leads on to the file it names (results are written through a
// link), so "link -> r.csv" is r.csv to be. Any other path is returned as it is.
std::string end_of_links(const std::string& path);

// Whether two results paths name one file (same_place of their places).
bool same_results_place(const std::string& a, const std::string& b);

}  // namespace qel
