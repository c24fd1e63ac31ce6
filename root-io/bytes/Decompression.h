#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel_root_subset {

// Decompresses the stored bytes of one record, a sequence of compression blocks (each a
// 9-byte header and its payload), into exactly `object_length` bytes at `out`. `where`
// names the record in messages ("run.root: basket 3 of branch 'Energy' at byte 40960").
// Throws RootFileError ("<where>: <what is wrong>") on anything that is not right.
void decompress_record(const std::uint8_t* stored, std::size_t stored_size, std::uint8_t* out,
                       std::size_t object_length, const std::string& where);

// The same, appending the object to `out` one block at a time: memory grows
// with what the blocks really decode to, not with what the record declares.
void decompress_record(const std::uint8_t* stored, std::size_t stored_size,
                       std::vector<std::uint8_t>& out, std::size_t object_length,
                       const std::string& where);

// Walks the block headers of a record's stored bytes without decoding them and
// throws RootFileError unless they fill the stored bytes, add up to exactly
// `object_length` and promise no more than their algorithm can produce from
// their payload. Called before the output is allocated, so that a damaged
// length never costs memory.
void check_compressed_sizes(const std::uint8_t* stored, std::size_t stored_size,
                            std::size_t object_length, const std::string& where);

}  // namespace qel_root_subset
