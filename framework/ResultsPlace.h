#pragma once

#include <string>

namespace qel {

// Where a results file at `path` is written when nothing is there yet: a
// symbolic link leads on to the file it names (results are written through a
// link), so "link -> r.csv" is r.csv to be. Any other path is returned as it is.
std::string end_of_links(const std::string& path);

// Whether two results paths name one file: the same file when both exist,
// else the same folder and last name (after end_of_links), so that "r.csv",
// "./r.csv" and a link to it are one file before it exists.
bool same_results_place(const std::string& a, const std::string& b);

}  // namespace qel
