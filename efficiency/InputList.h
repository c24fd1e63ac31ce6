#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// --list: prints, for each input file (`files`, patterns expanded), its trees
// with their entries and branches, each branch's type or kind and whether a
// run can read it; other objects of a ROOT file as what they are. A file that
// is no ROOT file (a text tree, a CSV ntuple) is listed as its tree `tree`,
// which it must answer to as it must in a run. A file that
// cannot be read gets one error line on `errors` (naming it and why) and
// nothing on `out`; the others are still listed. Returns the exit status: 0
// when every file was listed, else 1.
int list_input_files(const std::vector<std::string>& files, const std::string& tree,
                     std::ostream& out, std::ostream& errors);
