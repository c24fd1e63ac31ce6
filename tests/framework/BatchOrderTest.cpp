// Batches finished out of order hand on their results in the pass's order,
// and the failure kept is the earliest batch's, whatever order they fail in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BatchOrder.h"

namespace {

using Order = qel::BatchOrder<std::string, std::string>;

TEST(BatchOrder, ResultsAreTakenInTheBatchesOrderWhateverOrderTheyFinishIn) {
  struct Case {
    const char* what;
    std::vector<int> finished;               // the batches, in the order they finish
    std::vector<std::vector<int>> taken_at;  // the batches taken as each one finishes
  };
  const Case cases[] = {
      {"in order", {0, 1, 2}, {{0}, {1}, {2}}},
      {"reversed", {2, 1, 0}, {{}, {}, {0, 1, 2}}},
      {"one late", {1, 2, 0, 3}, {{}, {}, {0, 1, 2}, {3}}},
      {"a gap left open", {0, 2, 3}, {{0}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Order order;
    for (std::size_t i = 0; i < c.finished.size(); ++i) {
      std::vector<int> taken;
      order.Done(static_cast<std::uint64_t>(c.finished[i]), std::to_string(c.finished[i]),
                 [&](const std::string& result) { taken.push_back(std::stoi(result)); });
      EXPECT_EQ(taken, c.taken_at[i]) << "when batch " << c.finished[i] << " finished";
    }
  }
}

TEST(BatchOrder, TheEarliestBatchesFailureIsKept) {
  Order order;
  EXPECT_FALSE(order.failure());
  order.Failed(7, "seventh");
  order.Failed(9, "ninth");
  EXPECT_EQ(order.failure().value_or(""), "seventh");
  order.Failed(3, "third");
  EXPECT_EQ(order.failure().value_or(""), "third");
  order.Failed(3, "third again");
  EXPECT_EQ(order.failure().value_or(""), "third");
  // Batch 0 fails after later ones.
  order.Failed(0, "first");
  EXPECT_EQ(order.failure().value_or(""), "first");
}

}  // namespace
