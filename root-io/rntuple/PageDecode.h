#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "root-io/bytes/FileBytes.h"

#include "root-io/rntuple/Descriptor.h"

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

struct Piece;

// Reads the page of `piece` from `file`, checks its checksum, decompresses it
// and decodes its elements as values of type letter `letter`, each
// `value_size` bytes. Throws RootFileError naming `where` and the page's
// offset when it cannot.
std::vector<std::uint8_t> read_page(const FileBytes& file, const Piece& piece, char letter,
                                    std::size_t value_size, const std::string& where);

}  // namespace qel_root_subset::rntuple
