// A ROOT file whose entry count is damaged (more entries than its baskets can
// hold) stops qelefficiency, and its --count, with a message naming the file:
// no such count reaches the chain's total, which would wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::run_program;

constexpr std::int64_t kEntries = 12345;  // two baskets of Int_t (8000 a basket)

std::string big_endian(std::uint64_t value, int size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (int i = size - 1; i >= 0; --i, value >>= 8)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
  return bytes;
}

// Replaces the first `limit` places (all: -1) where `from` occurs by `to`;
// returns how many were replaced.
int patch(std::string& bytes, const std::string& from, const std::string& to, int limit = -1) {
  int done = 0;
  for (auto at = bytes.find(from); at != std::string::npos && done != limit;
       at = bytes.find(from, at + to.size()), ++done)
    bytes.replace(at, to.size(), to);
  return done;
}

struct Chain {
  std::vector<std::string> inputs;
  std::string named;  // the file the message must name
};

TEST(EntryCounts, ThatNoBasketsHoldOrThatPassSixtyFourBitsAreRefusedNamingTheFile) {
  testing_support::TempDir dir;
  const auto d = dir.path();
  testing_support::TreeFixtureOptions options;
  options.repeat = kEntries;
  const auto good = testing_support::write_tree(dir, "good.root", "x/I\n1\n", options);
  const std::string bytes = testing_support::read_file(good);

  // The tree's own count (the first of the file's 64-bit fields that hold
  // it: baskets come before the tree record) claims 2^63 - 1 entries.
  std::string claims_all = bytes;
  ASSERT_EQ(patch(claims_all, big_endian(kEntries, 8), big_endian(INT64_MAX, 8), 1), 1);
  const auto claims_all_path = dir.write("claims-all.root", claims_all);

  // Every count of the tree and its branch says 4e18, and the branch says it
  // wrote 2^31 - 2 baskets, which could hold that many, but its tables list
  // 10: three such files would pass 2^63 - 1.
  constexpr std::uint64_t kHuge = 4000000000000000000ULL;
  std::string huge = bytes;
  ASSERT_GE(patch(huge, big_endian(kEntries, 8), big_endian(kHuge, 8)), 3);
  // fWriteBasket (2) just before fEntryNumber.
  ASSERT_EQ(patch(huge, big_endian(2, 4) + big_endian(kHuge, 8),
                  big_endian(INT32_MAX - 1, 4) + big_endian(kHuge, 8)),
            1);
  const auto huge_path = dir.write("huge.root", huge).string();
  const auto eff = dir.write("eff.txt", "Efficiency E x 2 0 2 x\n");

  const std::vector<Chain> chains = {
      {{good.string(), claims_all_path.string()}, claims_all_path.string()},
      {{good.string(), huge_path, huge_path, huge_path}, huge_path},
  };
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.named);
    std::vector<std::string> inputs = {"--allow-repeated-input"};
    for (const auto& input : chain.inputs) inputs.insert(inputs.end(), {"-I", input});
    for (const bool count : {true, false}) {
      std::vector<std::string> args = inputs;
      if (count) {
        args.push_back("--count");
      } else {
        args.insert(args.end(), {"-E", eff.string(), "-O", (d / "out.csv").string()});
      }
      const auto result = run_program(QELEFFICIENCY_PROGRAM, args);
      EXPECT_EQ(result.exit_status, 1) << (count ? "--count: " : "run: ") << result.out;
      EXPECT_EQ(result.err.rfind("qelefficiency: " + chain.named + ": ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find("entries"), std::string::npos) << result.err;
      EXPECT_FALSE(std::filesystem::exists(d / "out.csv"));
    }
  }
  // The intact file alone is read whole.
  const auto whole = run_program(QELEFFICIENCY_PROGRAM, {"-I", good.string(), "--count"});
  EXPECT_EQ(whole.out, std::to_string(kEntries) + "\n");
}

}  // namespace
