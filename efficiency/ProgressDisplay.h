#pragma once

#include <sys/time.h>

// Keeps one status line on the terminal up to date while a loop treats entries one at a time.
// Call it once per treated entry, always with the same nine variables; it refreshes the line at
// most about once a second, and on every call once `treated` has reached `total`. Between
// refreshes it only counts. All state belongs to the caller: before the first call set
// `treated`, `interval_count` and `refresh_count` to 0, `mean_rate` to 0.0 and
// `interval_start` to the time from which the first interval counts. The line goes to stdout
// (flushed at each refresh), begins with a carriage return and ends without a newline.

// Wall-clock form: times read with gettimeofday.
void ProgressDisplay(timeval& interval_start, timeval& now, unsigned long& treated,
                     unsigned long& interval_count, unsigned long& total, double& mean_rate,
                     unsigned long& refresh_count, int& tree_number, int& tree_count);

// Processor-clock form: times are clock() ticks of the process.
void ProgressDisplay(long& interval_start, long& now, unsigned long& treated,
                     unsigned long& interval_count, unsigned long& total, double& mean_rate,
                     unsigned long& refresh_count, int& tree_number, int& tree_count);
