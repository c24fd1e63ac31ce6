/*
 * Builds the one error with which the cursor's failed checks end, naming the envelope and the
 * position reached.
 */
#include "root-io/rntuple/LittleCursor.h"

#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset::rntuple {

void LittleCursor::fail(const std::string& what) const {
  throw RootFileError(*where_ + ", position " + std::to_string(pos_) + ": " + what +
                      ": the file is damaged");
}

}  // namespace qel_root_subset::rntuple
