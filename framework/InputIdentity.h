#pragma once

#include <cstdint>
#include <string>

namespace qel {

// What identifies the content of one input file of a chain, so that a run can
// tell whether it reads the same files as an earlier one (the slices of a farm
// pass): its entries, its size and modification time, and a ROOT file's UUID.
struct InputIdentity {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;  // st_mtim, in nanoseconds since the epoch
  std::string uuid = "-";     // 8-4-4-4-12 lowercase hex; "-" for a text tree or none
  std::string path;           // as the run was given it, after pattern expansion
};

// The identity of the file at `path`, which holds `entries` entries. Throws
// qel::Error naming the file when it cannot be looked at.
InputIdentity identify_input(const std::string& path, std::uint64_t entries);

// The UUID of a ROOT file's header (small or large layout); "-" when the file
// is no ROOT file, its header is too short or its UUID is all zero (as a
// writer other than ROOT may leave it).
std::string root_file_uuid(const std::string& path);

}  // namespace qel
