// A branch's basket table that points at a record not its own (another
// branch's basket, another tree's, one record twice) is damage, never data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "TreeFixture.h"
#include "qel_root_subset/RootTreeModel.h"
#include "root-io/records/RootFile.h"

namespace {

namespace fs = std::filesystem;
using namespace qel_root_subset;

// The sums of x and y over the tree, or the message that stopped the read.
struct Read {
  long long x = 0, y = 0, entries = 0;
  std::string error;
};

Read read_all(const fs::path& path) {
  Read read;
  TChain chain("SimulatedTree");
  try {
    chain.Add(path.c_str(), 0);
    TTreeReader reader(&chain);
    TTreeReaderValue<int> x(reader, "x");
    TTreeReaderValue<int> y(reader, "y");
    while (reader.Next()) {
      read.x += *x;
      read.y += *y;
      ++read.entries;
    }
  } catch (const std::runtime_error& e) {
    read.error = e.what();
  }
  return read;
}

std::string big_endian(std::uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<std::size_t>(i)] = char(value & 0xff);
  return bytes;
}

// Each branch's basket record offsets, as the tree's record lists them.
struct Seeks {
  std::vector<std::uint64_t> x, y;
};

Seeks seeks_of(const fs::path& path) {
  const RootFile file(path.string());
  const auto model = read_tree_model(file, "SimulatedTree");
  Seeks seeks;
  for (const char* name : {"x", "y"}) {
    const auto& b = model->baskets.at(qel_root_subset::find_branch(model->tree, name));
    auto& out = std::string(name) == "x" ? seeks.x : seeks.y;
    for (std::int64_t i = 0; i < b.write_basket; ++i)
      out.push_back(static_cast<std::uint64_t>(b.basket_seek[static_cast<std::size_t>(i)]));
  }
  return seeks;
}

// Replaces, in `bytes`, the one place where `from` occurs by `to`.
void patch_once(std::string& bytes, const std::string& from, const std::string& to) {
  const auto at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(from, at + 1), std::string::npos);
  bytes.replace(at, to.size(), to);
}

// A branch's table: its record offsets back to back, as the tree record holds them.
std::string table(const std::vector<std::uint64_t>& seeks) {
  std::string bytes;
  for (const auto s : seeks) bytes += big_endian(s);
  return bytes;
}

struct Damage {
  const char* what;
  // Patches the file's bytes, given the branches' seeks.
  std::function<void(std::string&, const Seeks&)> patch;
  std::string branch;   // the branch the message names
  std::string problem;  // what the message says of it
};

TEST(DamagedBasketTable, IsRefusedNamingTheFileTheTreeTheBranchAndTheByte) {
  testing_support::TempDir dir;
  // Three baskets a branch (8000 Int_t values each); x = 1, y = 2.
  testing_support::TreeFixtureOptions options;
  options.repeat = 20000;
  const auto good = testing_support::write_tree(dir, "good.root", "x/I:y/I\n1 2\n", options);
  const Read whole = read_all(good);
  ASSERT_EQ(whole.error, "");
  ASSERT_EQ(whole.entries, 20000);
  ASSERT_EQ(whole.y, 40000);
  const Seeks s = seeks_of(good);
  ASSERT_EQ(s.x.size(), 3u);
  ASSERT_EQ(s.y.size(), 3u);
  const auto at = [](std::uint64_t seek) { return "at byte " + std::to_string(seek); };

  const std::vector<Damage> damages = {
      {"x and y point at each other's first basket",
       [](std::string& b, const Seeks& t) {
         patch_once(b, table(t.x), table({t.y[0], t.x[1], t.x[2]}));
         patch_once(b, table(t.y), table({t.x[0], t.y[1], t.y[2]}));
       },
       "x",
       "basket 0 of branch 'x' " + at(s.y[0]) +
           ": the record there is a basket of branch 'y' of tree 'SimulatedTree'"},
      {"x's second entry names its first basket's record",
       [](std::string& b, const Seeks& t) {
         patch_once(b, table(t.x), table({t.x[0], t.x[0], t.x[2]}));
       },
       "x", "branch 'x': baskets 0 and 1 both point at the record " + at(s.x[0])},
      {"y's first entry names x's first basket's record",
       [](std::string& b, const Seeks& t) {
         patch_once(b, table(t.y), table({t.x[0], t.y[1], t.y[2]}));
       },
       "", "basket 0 points at the record " + at(s.x[0]) + ", which basket 0 of branch '"},
      {"a basket record titled with another tree's name",
       [](std::string& b, const Seeks& t) {
         const std::string title = "\x0dSimulatedTree";
         const auto key = b.find(title, t.y[1]);
         ASSERT_LT(key, t.y[1] + 100);
         b.replace(key, title.size(), "\x0dSimulatedTreX");
       },
       "y",
       "basket 1 of branch 'y' " + at(s.y[1]) +
           ": the record there is a basket of branch 'y' of tree 'SimulatedTreX'"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::string bytes = testing_support::read_file(good);
    damage.patch(bytes, s);
    const auto path = dir.write(std::string(damage.what) + ".root", bytes);
    const Read read = read_all(path);
    EXPECT_NE(read.error.find(path.string() + ": tree 'SimulatedTree': "), std::string::npos)
        << read.error;
    EXPECT_NE(read.error.find(damage.problem), std::string::npos) << read.error;
    if (!damage.branch.empty()) {
      EXPECT_NE(read.error.find("branch '" + damage.branch + "'"), std::string::npos);
    }
    EXPECT_NE(read.error.find("the file is damaged"), std::string::npos) << read.error;
  }
}

}  // namespace
