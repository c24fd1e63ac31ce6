// The buffer a reading thread reads basket records into is kept from one
// basket to the next, but not at the size of a large record: the one that
// held a record of 8 MiB is given back, so that every column and thread does
// not keep the largest record it ever read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TreeFixture.h"
#include "qel_root_subset/Basket.h"
#include "qel_root_subset/RootTreeModel.h"
#include "root-io/records/RootFile.h"

namespace {

using namespace qel_root_subset;

TEST(ReadBuffer, ALargeBasketRecordIsNotKeptInTheReadBuffer) {
  testing_support::TempDir dir;
  testing_support::TreeFixtureOptions options;
  options.basket_bytes = 8 << 20;      // stored raw: the record is as large
  options.repeat = (8 << 20) / 8 + 1;  // a full basket and one entry
  const auto path = testing_support::write_tree(dir, "big.root", "Energy/D\n1.5\n", options);
  const RootFile file(path.string());
  const auto model = read_tree_model(file, "SimulatedTree");
  ASSERT_TRUE(model);
  const BranchModel* branch = model->tree.branches.at(0).get();
  const auto baskets = basket_locations(file.path(), "SimulatedTree", "Energy",
                                        model->baskets.at(branch), model->tree.entries);
  ASSERT_EQ(baskets.size(), 2u);
  ASSERT_GT(baskets[0].nbytes, 8 << 20);
  const BasketOwner owner{file.path(), "SimulatedTree", "Energy", 8, "Energy", "SimulatedTree"};
  std::vector<std::uint8_t> read_buffer;
  const DecodedBasket large = decode_basket(*file.bytes(), baskets[0], 0, owner, {}, &read_buffer);
  EXPECT_EQ(large.values.size(), std::size_t{8} << 20);
  EXPECT_LT(read_buffer.capacity(), static_cast<std::size_t>(baskets[0].nbytes));
  // A small record's buffer is kept, for the next basket to reuse.
  const DecodedBasket small = decode_basket(*file.bytes(), baskets[1], 1, owner, {}, &read_buffer);
  EXPECT_EQ(small.entries, 1);
  EXPECT_GE(read_buffer.capacity(), static_cast<std::size_t>(baskets[1].nbytes));
}

}  // namespace
