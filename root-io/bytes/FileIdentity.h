#pragma once

#include <string>

struct stat;

namespace qel_root_subset {

// What tells a file's content apart from any other's, and from its own after a
// change: device, inode, size and modification time. Empty when the file
// cannot be looked at.
std::string identity_of(const struct stat& info);
std::string identity_of_path(const std::string& path);
std::string identity_of_descriptor(int fd);

// A run counts each input before its pass and opens it again for the pass,
// through another chain: the identity a count saw is kept per path, so that
// the chain that reads the file can tell whether it is still the file counted.
void remember_counted_identity(const std::string& path, const std::string& identity);
// The identity of the last count of `path`; empty when it was never counted.
std::string counted_identity(const std::string& path);

// The message for a file whose identity differs from the one it had when its
// entries were counted (`when`: "since its entries were counted", "while it
// was read").
std::string changed_file_message(const std::string& path, const std::string& when);

}  // namespace qel_root_subset
