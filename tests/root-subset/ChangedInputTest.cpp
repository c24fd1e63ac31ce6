// An input that is not the file counted when the chain was set up, or that is
// written to while it is read, stops the read instead of giving the entries of
// another file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace fs = std::filesystem;

// Every x of the chain, or the message that stopped the read.
struct Read {
  std::vector<int> x;
  std::string error;
};

Read read_all(TChain& chain) {
  Read read;
  TTreeReader reader(&chain);
  TTreeReaderValue<int> x(reader, "x");
  try {
    while (reader.Next()) read.x.push_back(*x);
  } catch (const std::runtime_error& e) {
    read.error = e.what();
  }
  return read;
}

std::string rows(int from, int count) {
  std::string text = "x/I\n";
  for (int i = 0; i < count; ++i) text += std::to_string(from + i) + "\n";
  return text;
}

// Writes the file the way `format` names ("text" or "root").
void write_as(const std::string& format, const fs::path& path, const std::string& text) {
  if (format == "root") {
    testing_support::write_tree_file(path, text);
  } else {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
}

struct Change {
  const char* what;
  std::string replacement;  // the tree the file holds after the check
  bool in_place;            // rewritten in place, rather than a new file renamed over it
};

TEST(ChangedInput, AFileReplacedAfterItWasCountedIsRefused) {
  const std::vector<Change> changes = {
      {"a longer file", rows(1, 5), false},
      {"a shorter file", rows(1, 2), false},
      {"other values", rows(11, 3), false},
      {"other values, rewritten in place", rows(11, 3), true},
  };
  for (const std::string format : {"text", "root"}) {
    for (const auto& change : changes) {
      // Counted by one chain and read by another given that count, as a run
      // checks its inputs and then reads them; or counted and read by one.
      for (const bool counted_elsewhere : {true, false}) {
        SCOPED_TRACE(format + " file replaced by " + change.what +
                     (counted_elsewhere ? ", counted by another chain" : ""));
        testing_support::TempDir dir;
        const fs::path path = dir.path() / ("in." + format);
        write_as(format, path, rows(1, 3));
        TChain counting("SimulatedTree");
        ASSERT_EQ(counting.Add(path.c_str(), 0), 1);
        ASSERT_EQ(counting.GetEntries(), 3);
        TChain reading("SimulatedTree");
        TChain& chain = counted_elsewhere ? reading : counting;
        if (counted_elsewhere) reading.Add(path.c_str(), counting.GetEntries());

        if (change.in_place) {
          const auto before = fs::last_write_time(path);
          write_as(format, path, change.replacement);
          // A later write, as it would be but for the clock's coarse steps.
          fs::last_write_time(path, before + std::chrono::seconds(1));
        } else {
          const fs::path next = dir.path() / ("next." + format);
          write_as(format, next, change.replacement);
          fs::rename(next, path);
        }
        const Read read = read_all(chain);
        EXPECT_EQ(read.x, std::vector<int>{});
        EXPECT_EQ(read.error.rfind(path.string() + ": the file changed since its entries were "
                                                   "counted",
                                   0),
                  0u)
            << read.error;
      }
    }
  }
}

TEST(ChangedInput, AFileThatGrowsWhileItIsReadIsRefused) {
  for (const std::string format : {"text", "root"}) {
    SCOPED_TRACE(format);
    testing_support::TempDir dir;
    const fs::path path = dir.path() / ("in." + format);
    std::string text = "x/I\n";
    // Many text chunks of 1 MiB, many ROOT baskets: the end is read well
    // after the first entry.
    const int n = format == "text" ? 3000000 : 200000;
    text.reserve(static_cast<std::size_t>(n) * 8);
    for (int i = 0; i < n; ++i) text += std::to_string(i) + "\n";
    write_as(format, path, text);
    TChain chain("SimulatedTree");
    ASSERT_EQ(chain.Add(path.c_str(), 0), 1);
    TTreeReader reader(&chain);
    TTreeReaderValue<int> x(reader, "x");
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(*x, 0);
    std::ofstream(path, std::ios::binary | std::ios::app) << "1\n2\n3\n";
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    std::string error;
    try {
      reader.SetEntry(n - 1);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error.rfind(path.string() + ": the file changed while ", 0), 0u) << error;
  }
}

}  // namespace
