#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace file_reading {

// How read_file_in_pieces ended.
enum class ReadEnd {
  kEnd,         // the whole file was read
  kStopped,     // `take` asked to stop
  kCannotOpen,  // open failed: `error` says why
  kNoWriter,    // a FIFO or socket that nothing writes to (or that ended at once)
  kReadError,   // read failed: `error` says why
};

struct ReadOutcome {
  ReadEnd end;
  int error = 0;  // the errno of kCannotOpen and kReadError
};

// Reads the file at `path` to its end, handing each piece of bytes to `take`,
// which returns false to stop. It never waits for a writer that is not there:
// the file is opened without blocking (opening a FIFO would wait for a writer
// without end), and a FIFO or socket whose first read finds no writer ends
// with kNoWriter; once a writer is there, reads wait for its bytes. Shared by
// the settings files of qelefficiency and interaction_geometry's table, which
// may both be given as pipes.
ReadOutcome read_file_in_pieces(const std::string& path,
                                const std::function<bool(const char*, std::size_t)>& take);

}  // namespace file_reading
