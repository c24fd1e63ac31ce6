#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EfficiencyHistogram.h"

namespace {

qel::EfficiencyDefinition definition(int bins, double low, double high) {
  return {"E", "Energy", bins, low, high, "FullEnergy", "eff.txt", 1, ""};
}

TEST(EfficiencyHistogram, PutsValuesInHalfOpenBinsWithUnderAndOverflow) {
  const qel::EfficiencyHistogram h(definition(4, 0, 2), {});
  struct Case {
    double x;
    std::size_t slot;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{-0.1, 0},  {0, 1}, {0.49, 1},  {0.5, 2},    {1.5, 4},
                        {1.999, 4}, {2, 5}, {1e300, 5}, {-1e300, 0}, {nan, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(h.slot_of(c.x), c.slot);
  }
}

TEST(EfficiencyHistogram, BinsFollowTheWrittenEdgesDespiteRounding) {
  // 0.1 * 3 is not 0.3 in binary: every edge must start its own bin.
  const qel::EfficiencyHistogram h(definition(10, 0, 1), {});
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(h.slot_of(h.edge(i)), static_cast<std::size_t>(i) + 1);
    EXPECT_EQ(h.slot_of(std::nextafter(h.edge(i + 1), 0.0)), static_cast<std::size_t>(i) + 1);
  }
}

// Values at or just below a written edge where (x - low) * bins / (high - low)
// rounds to the other side of it: the bin follows the edge.
TEST(EfficiencyHistogram, ValuesNextToAnEdgeWhereTheDivisionRoundsAcrossIt) {
  struct Case {
    int bins;
    double low, high, x;
    int bin;  // from 0
  };
  const Case cases[] = {
      // The quotient rounds up to the next bin's number: x stays below the edge.
      {10, 0, 1, 0.8999999999999999, 8},
      {100, 0, 1, 0.049999999999999996, 4},
      {100, 0, 1, 0.39999999999999997, 39},
      // The quotient falls short of the bin's number: x is on the edge, in its bin.
      {3, 0, 0.3, 0.09999999999999999, 1},
      {3, 0, 0.3, 0.19999999999999998, 2},
      {7, 0.1, 0.8, 0.2, 1},
      {7, 0.1, 0.8, 0.7, 6},
      {100, 0, 1, 0.29, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bins << " bins over [" << c.low << ", " << c.high << "), x " << c.x);
    const qel::EfficiencyHistogram h(definition(c.bins, c.low, c.high), {});
    const int quotient = static_cast<int>((c.x - c.low) * (c.bins / (c.high - c.low)));
    ASSERT_NE(quotient, c.bin);  // the case needs the correction
    EXPECT_EQ(h.slot_of(c.x), static_cast<std::size_t>(c.bin) + 1);
    EXPECT_GE(c.x, h.edge(c.bin));
    EXPECT_LT(c.x, h.edge(c.bin + 1));
  }
}

TEST(EfficiencyHistogram, CountsPerFlangeOverTheWholeArrayTotals) {
  qel::EfficiencyHistogram h(definition(1, 0, 10), {2, 5});
  h.fill(1, true, 2);
  h.fill(1, true, 5);
  h.fill(1, true, 7);  // not listed: whole array only
  h.fill(1, false, 2);
  const auto rows = h.results();
  ASSERT_EQ(rows.size(), 9u);  // (underflow, bin, overflow) x (all, 2, 5)
  EXPECT_EQ(rows[1].flange, "all");
  EXPECT_EQ(rows[1].total, 4u);
  EXPECT_EQ(rows[1].passed, 3u);
  EXPECT_EQ(rows[4].flange, "2");
  EXPECT_EQ(rows[4].total, 4u);
  EXPECT_EQ(rows[4].passed, 1u);
  EXPECT_EQ(rows[7].flange, "5");
  EXPECT_EQ(rows[7].passed, 1u);
  EXPECT_DOUBLE_EQ(*rows[7].efficiency, 0.25);
  EXPECT_FALSE(rows[0].efficiency.has_value());
}

}  // namespace
