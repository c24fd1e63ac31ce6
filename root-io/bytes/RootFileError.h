#pragma once

#include <stdexcept>
#include <string>

namespace qel_root_subset {

// A ROOT file that cannot be read as it should, its what() naming the file and,
// where one is known, the offset, the tree and the branch:
// "run.root: basket 3 of branch 'Energy' at byte 40960: zlib: invalid distance".
class RootFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qel_root_subset
