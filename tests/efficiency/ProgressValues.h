#pragma once

// The nine values that ProgressDisplay (and the core behind it, ProgressCore.h) takes
// by reference and keeps between calls, in one struct for callers that hold them
// together. They start as the first call expects them: counts and mean rate at zero,
// tree 1 of 1. `total` starts at 0 and `interval_start` at the zero time: set them to
// the entries to treat and to the time from which the first interval counts.
template <typename Time>
struct ProgressValues {
  Time interval_start{};
  Time now{};
  unsigned long treated = 0;
  unsigned long interval_count = 0;
  unsigned long total = 0;
  double mean_rate = 0.0;
  unsigned long refresh_count = 0;
  int tree_number = 1;
  int tree_count = 1;
};
