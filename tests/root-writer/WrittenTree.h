#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TreeFileWriter.h"
#include "rntuple/NTupleFileWriter.h"

namespace root_writer_tests {

// One branch of every basic type, named after its type letter ("B", "b", ...,
// "O"), each holding value_of<T>(entry) in entry `entry`.
std::vector<root_writer::BranchDefinition> every_leaf_type();

// The value entry `entry` of a branch of type T holds: the type's extremes
// now and then, otherwise values that change from entry to entry.
template <typename T>
T value_of(std::int64_t entry);

// Writes `entries` entries of every_leaf_type() into a tree `tree` of the file
// at `path` through the writer, with `options`.
void write_every_type(const std::filesystem::path& path, const std::string& tree,
                      std::int64_t entries, root_writer::WriterOptions options);
// The same as an RNTuple `name` of one field of each type, cut by `layout`.
void write_every_type_as_rntuple(const std::filesystem::path& path, const std::string& name,
                                 std::int64_t entries, root_writer::WriterOptions options,
                                 root_writer::NTupleLayout layout = {});

}  // namespace root_writer_tests
