// A file read in pieces: regular files, folders, missing files, and FIFOs
// with and without a writer, which must never make the reader wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FileReading.h"
#include "TempDir.h"

namespace {

using file_reading::ReadEnd;
using testing_support::TempDir;

// The whole content read from `path`, with how the reading ended.
file_reading::ReadOutcome read_all(const std::string& path, std::string& text) {
  return file_reading::read_file_in_pieces(path, [&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
}

TEST(FileReading, ReadsARegularFileWholeInPieces) {
  TempDir dir;
  // Larger than one piece, so that it comes in several.
  std::string content;
  for (int i = 0; i < 20000; ++i) content += std::to_string(i) + "\n";
  const auto path = dir.write("big.txt", content);
  std::string text;
  int pieces = 0;
  const auto read =
      file_reading::read_file_in_pieces(path.string(), [&](const char* data, std::size_t size) {
        text.append(data, size);
        ++pieces;
        return true;
      });
  EXPECT_EQ(read.end, ReadEnd::kEnd);
  EXPECT_EQ(text, content);
  EXPECT_GT(pieces, 1);
}

TEST(FileReading, StopsWhenTheTakerSaysSo) {
  TempDir dir;
  const auto path = dir.write("big.txt", std::string(200000, 'x'));
  int pieces = 0;
  const auto read = file_reading::read_file_in_pieces(
      path.string(), [&pieces](const char*, std::size_t) { return ++pieces < 2; });
  EXPECT_EQ(read.end, ReadEnd::kStopped);
  EXPECT_EQ(pieces, 2);
}

TEST(FileReading, AMissingFileCannotBeOpenedAndAFolderCannotBeRead) {
  TempDir dir;
  std::string text;
  const auto missing = read_all((dir.path() / "none.txt").string(), text);
  EXPECT_EQ(missing.end, ReadEnd::kCannotOpen);
  EXPECT_EQ(missing.error, ENOENT);
  const auto folder = read_all(dir.path().string(), text);
  EXPECT_EQ(folder.end, ReadEnd::kReadError);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_EQ(text, "");
}

TEST(FileReading, AFifoWithoutAWriterEndsAtOnceAndOneWithAWriterIsReadToItsEnd) {
  TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  EXPECT_EQ(read_all(fifo, text).end, ReadEnd::kNoWriter);
  // A writer that wrote and closed before the read: its bytes are read, to the end.
  const int reader_side = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer open
  ASSERT_GE(reader_side, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "energy 1\n", 9), 9);
  ::close(writer);
  EXPECT_EQ(read_all(fifo, text).end, ReadEnd::kEnd);
  EXPECT_EQ(text, "energy 1\n");
  ::close(reader_side);
}

}  // namespace
