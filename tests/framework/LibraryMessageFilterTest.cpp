/*
 * Runs code with standard error sent to a file and compares what a LibraryMessageFilter let
 * through with the lines expected. A scope that ends normally loses ROOT's warnings but keeps its
 * errors; a scope left by an exception loses both. The text is written through the descriptor,
 * std::cerr and stdio alike, so filtering a single stream would not be enough. The last test calls
 * the underlying text filter directly.
 */
#include "LibraryMessageFilter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "TempDir.h"

namespace {

// What the process writes to standard error while `write` runs, caught in a
// file of `dir`.
template <typename Write>
std::string standard_error_of(const testing_support::TempDir& dir, Write write) {
  const std::filesystem::path caught = dir.path() / "stderr.txt";
  // Text still buffered from before must go to the real standard error, not into the file; the
  // flush after write() keeps the captured text from escaping the other way.
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
  write();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return testing_support::read_file(caught);
}

// Returns void because ASSERT_EQ leaves the function with a plain return.
void put(const std::string& text) {
  ASSERT_EQ(::write(STDERR_FILENO, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// ROOT's lines as it prints them, between two of ours.
void write_root_lines() {
  put("Warning in <TChain::AddFile>: Adding tree with no entries from file: a.root\n");
  std::cerr << "qelefficiency: warning: ours\n";
  std::fprintf(stderr, "R__unzip: error -3 in inflate (zlib)\n");
  put("Error in <TBasket::ReadBasketBuffers>: fNbytes = 0\n");
  put("Errors in <these> are ours: not at the start\nlast, unended");
}

TEST(LibraryMessageFilter, AScopeThatEndsWellDropsRootsWarningsAndKeepsItsErrors) {
  testing_support::TempDir dir;
  const std::string err = standard_error_of(dir, [] {
    put("before\n");
    {
      const qel::LibraryMessageFilter filter;
      write_root_lines();
      {
        // The unended line before this scope must come out first and unchanged, so the nested text
        // follows it directly: "last, unendednested, ours".
        const qel::LibraryMessageFilter inner;
        put("Warning in <TFile::Init>: file a.root probably not closed\nnested, ours\n");
      }
    }
    put("\nafter\n");
  });
  EXPECT_EQ(err,
            "before\nqelefficiency: warning: ours\nR__unzip: error -3 in inflate (zlib)\n"
            "Error in <TBasket::ReadBasketBuffers>: fNbytes = 0\n"
            "Errors in <these> are ours: not at the start\nlast, unendednested, ours\n\nafter\n");
}

TEST(LibraryMessageFilter, AScopeLeftByOurErrorDropsRootsErrorsToo) {
  testing_support::TempDir dir;
  const std::string err = standard_error_of(dir, [] {
    try {
      // Declared inside the try block, so it is destroyed during unwinding, before the handler
      // prints our own message.
      const qel::LibraryMessageFilter filter;
      write_root_lines();
      put("\n");
      throw std::runtime_error("a.root: reported by us");
    } catch (const std::runtime_error& error) {
      std::cerr << error.what() << "\n";
    }
  });
  EXPECT_EQ(err,
            "qelefficiency: warning: ours\nErrors in <these> are ours: not at the start\n"
            "last, unended\na.root: reported by us\n");
}

TEST(LibraryMessageFilter, TextIsFilteredLineByLine) {
  // The second argument says whether errors are dropped too; warnings go in either case.
  EXPECT_EQ(qel::without_library_messages("", true), "");
  EXPECT_EQ(qel::without_library_messages("Warning in <X>: y\n", false), "");
  EXPECT_EQ(qel::without_library_messages("a\nR__unzip: e\nb", true), "a\nb");
  EXPECT_EQ(qel::without_library_messages("a\nR__unzip: e\nError in <X>: y\n", false),
            "a\nR__unzip: e\nError in <X>: y\n");
  EXPECT_EQ(qel::without_library_messages(" Error in <X>: indented, so not ROOT's\n", true),
            " Error in <X>: indented, so not ROOT's\n");
}

}  // namespace
