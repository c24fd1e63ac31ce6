#pragma once

// Drives the progress core with scripted clock readings and captures the bytes it prints.

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgressCore.h"
#include "ProgressValues.h"

namespace progress_testing {

inline timeval wall(long sec, long usec) {
  timeval t{};
  t.tv_sec = sec;
  t.tv_usec = usec;
  return t;
}

inline bool operator==(const timeval& a, const timeval& b) {
  return a.tv_sec == b.tv_sec && a.tv_usec == b.tv_usec;
}

// Hands out the given readings in order; a read past the end fails the test by throwing.
template <typename Time>
struct ScriptedClock {
  std::vector<Time> readings;
  std::size_t reads = 0;
  void operator()(Time& reading) { reading = readings.at(reads++); }
};

// The nine caller-owned values, set up as the caller sets them before the first call.
template <typename Time>
using ProgressState = ProgressValues<Time>;

// Everything written to a FILE*, read back as a string.
class CapturedOutput {
 public:
  CapturedOutput() : file_(open_memstream(&buffer_, &size_)) {}
  ~CapturedOutput() {
    std::fclose(file_);
    std::free(buffer_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// One call of the core with `clock`; returns what it printed.
template <typename Time>
std::string call(ProgressState<Time>& s, ScriptedClock<Time>& clock) {
  CapturedOutput out;
  progress::advance(clock, out.file(), s.interval_start, s.now, s.treated, s.interval_count,
                    s.total, s.mean_rate, s.refresh_count, s.tree_number, s.tree_count);
  return out.text();
}

// One call whose clock gives `now` and, if the call refreshes, `restart` for the new interval.
template <typename Time>
std::string call_at(ProgressState<Time>& s, Time now, Time restart) {
  ScriptedClock<Time> clock{{now, restart}};
  return call(s, clock);
}

// The marker at the start of a line and the one at its end (before three blanks, the reset
// sequence and nine blanks).
inline std::string leading_marker(const std::string& line) {
  return line.substr(10, 7);
}
inline std::string trailing_marker(const std::string& line) {
  return line.size() < 23 ? std::string() : line.substr(line.size() - 23, 7);
}

}  // namespace progress_testing
