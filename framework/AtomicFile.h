#pragma once

#include <string>

namespace qel {

// Replaces the file at `path` by `content` as one step: the text goes to a
// temporary file beside it, which is renamed into place only once every byte is
// written and the file is closed. On any failure the temporary file is removed,
// an earlier file at `path` stays whole, and qel::Error names the path and the cause.
// A special file (a device such as /dev/stdout, a pipe) is written in place instead.
void write_file_atomically(const std::string& path, const std::string& content);

}  // namespace qel
