#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rntuple/Descriptor.h"

namespace qel_root_subset::rntuple {

// Whether a column of `column`'s type and bit width can be read as values of
// type letter `letter` (LeafTypes.h): integers and bools from bit, char and
// integer columns, floats from real columns (truncated, quantised and half
// precision ones included).
bool column_fits(const Column& column, char letter);

// The bytes `elements` elements of `column` take in a page.
std::uint64_t page_bytes(const Column& column, std::uint64_t elements);

// Decodes the `elements` elements of one uncompressed page of `column` into
// values of type letter `letter`, in this machine's byte order, at `out`
// (elements × the letter's size). Returns "" or, for an integer that does not
// fit the field's type, what is wrong with it.
std::string decode_page(const Column& column, const std::uint8_t* page, std::size_t elements,
                        char letter, std::uint8_t* out);

}  // namespace qel_root_subset::rntuple
