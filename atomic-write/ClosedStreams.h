#pragma once

#include <string>

// Standard output or error closed when the process started (`>&-`) is filled
// with /dev/null, so that no file the program opens takes its place. A results
// file named through that stream (/dev/stdout, /dev/fd/1, /proc/self/fd/1)
// would then be written to /dev/null and lost without an error: the writers
// refuse it instead, as the closed stream itself would have.
namespace atomic_write {

// Marks descriptor `fd` (1 or 2) as a stream the process started without.
void mark_closed_at_start(int fd);
// Whether `fd` (0, 1 or 2) was marked so.
bool closed_at_start(int fd);

// The marked descriptor that `path` leads to through the process's descriptor
// folder, following symbolic links; -1 when it leads to none.
int closed_stream_behind(const std::string& path);

}  // namespace atomic_write
