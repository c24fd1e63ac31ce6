#pragma once

namespace command_line {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that the process
// started without (a daemon or batch system may run it with `>&-`), so that no
// file the program opens later takes the place of a standard stream and gets
// console text written into it. Returns false when a closed one cannot be
// filled: the program must then stop before it opens anything.
bool ensure_standard_descriptors();

// Whether descriptor `fd` (0, 1 or 2) was closed when the process started and
// was filled with /dev/null by ensure_standard_descriptors(): results meant for
// standard output would then be lost without an error.
bool started_closed(int fd);

}  // namespace command_line
