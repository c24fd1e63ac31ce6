// The number of entries a run treats from its chain's size, --limit and
// --first, worked out by hand for each case.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "EntryCount.h"

namespace {

struct EntriesCase {
  std::uint64_t chain;
  long long limit;  // 0 or below: no limit
  long long first;
  std::uint64_t treated;
};

TEST(EntriesToTreat, AreTheLimitOrWhatRemainsFromTheFirstEntryWhicheverIsLess) {
  const long long most = std::numeric_limits<long long>::max();
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  const EntriesCase cases[] = {
      {100, 0, 0, 100},    // the whole chain
      {100, -1, 0, 100},   // a negative limit is no limit
      {100, 30, 0, 30},    // the limit
      {100, 100, 0, 100},  // a limit of the whole chain
      {100, 150, 0, 100},  // a limit past the end stops at the end
      {100, 0, 90, 10},    // from entry 90: the last ten
      {100, 5, 90, 5},     // the limit within what remains
      {100, 30, 90, 10},   // the limit past what remains
      {100, 0, 99, 1},     // the last entry alone
      {100, 0, 100, 0},    // starting at the end
      {100, 30, 150, 0},   // starting past the end
      {100, 0, -5, 100},   // a negative first entry counts from 0
      {0, 0, 0, 0},        // an empty chain
      {0, 10, 3, 0},
      // 64-bit chains: the limit and the first entry as large as they go.
      {huge, most, 0, static_cast<std::uint64_t>(most)},
      {huge, 0, most, huge - static_cast<std::uint64_t>(most)},
      {huge, most, most, static_cast<std::uint64_t>(most)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.chain << " entries, limit " << c.limit << ", first " << c.first);
    EXPECT_EQ(entries_to_treat(c.chain, c.limit, c.first), c.treated);
  }
}

}  // namespace
