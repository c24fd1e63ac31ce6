/*
 * Turns a failed read into an error that gives the source's name, the record's file offset and the
 * cursor's position.
 */
#include "root-io/bytes/ByteCursor.h"

#include "root-io/bytes/RootFileError.h"

namespace qel_root_subset {

void ByteCursor::fail(const std::string& what) const {
  throw RootFileError(*where_ + ": record at byte " + std::to_string(file_offset_) + ", position " +
                      std::to_string(pos_) + ": " + what);
}

// need() calls this only when n exceeds remaining(), so the subtraction cannot wrap.
void ByteCursor::fail_short(std::size_t n) const {
  fail("the record ends " + std::to_string(n - remaining()) +
       " bytes too early: the file is damaged");
}

}  // namespace qel_root_subset
