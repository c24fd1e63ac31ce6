#pragma once

#include <string>

#include "root-io/streaming/StreamedObject.h"

namespace qel_root_subset {

class ByteCursor;

// A Float16_t (type 19) or Double32_t (type 9) member of a class, stored as
// its comment says: without a range ("[min, max]" at its start), a Float16_t
// takes 3 bytes (an exponent byte and a 16-bit sign and mantissa) and a
// Double32_t 4 (a float); with a range, both take a 4-byte integer, whose
// value no reader here needs (the member reads as nothing). A comment that
// starts with a range of any other form is refused: the member's length would
// be a guess.
MemberValue read_packed_member(ByteCursor& in, int type, const std::string& name,
                               const std::string& title);

}  // namespace qel_root_subset
