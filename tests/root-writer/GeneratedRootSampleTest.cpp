// generate_sample writing ROOT files: the same entries as the text tree for a
// seed, in every compression; the format, tree and compression options; a
// device written in place with the status line kept out of the data; and the
// atomic replacement of the target, which a failed write or a signal never
// leaves partial.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "SampleFiles.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using root_writer_tests::parse_entries;
using root_writer_tests::read_root_sample;
using testing_support::file_names;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

testing_support::ProgramResult generate(const std::vector<std::string>& args) {
  return run_program(GENERATE_SAMPLE, args);
}

// A search from the end limited to position 0 can match only at the start, so this tests for a
// prefix: ROOT files begin with these four letters.
bool is_root_file(const fs::path& path) {
  return read_file(path).rfind("root", 0) == 0;
}

TEST(GeneratedRootSample, HoldsTheTextTreesEntriesInEveryCompression) {
  TempDir dir;
  const auto text = dir.path() / "sample.txt";
  ASSERT_EQ(generate({"-n", "30000", "-s", "42", "-o", text.string()}).exit_status, 0);
  const auto expected = parse_entries(read_file(text), 1);
  // Without this count, two samples that both failed to parse could compare equal as empty lists.
  ASSERT_EQ(expected.size(), 30000u);
  for (const char* compression : {"none", "zlib", "lzma", "lz4", "zstd"}) {
    for (const char* level : {"1", "6"}) {
      SCOPED_TRACE(std::string(compression) + " " + level);
      const auto root = dir.path() / "sample.root";
      // The same count and seed as the text run, so the entries must match one for one. The file
      // of the round before is replaced.
      const auto result = generate({"-n", "30000", "-s", "42", "-o", root.string(), "--compression",
                                    compression, "--level", level});
      ASSERT_EQ(result.exit_status, 0) << result.err;
      EXPECT_NE(result.out.find("wrote 30000 entries"), std::string::npos) << result.out;
      EXPECT_TRUE(read_root_sample(root) == expected);
    }
  }
}

TEST(GeneratedRootSample, FormatFollowsTheNameUnlessGivenAndTheTreeIsNamed) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool root;
  };
  // --format wins over the extension in both directions, and a name without an extension gives
  // text.
  const Case cases[] = {{"a.root", {}, true},
                        {"b.txt", {}, false},
                        {"c.txt", {"--format", "root"}, true},
                        {"d.root", {"--format", "text"}, false},
                        {"e", {}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = dir.path() / c.name;
    std::vector<std::string> args{"-n", "100", "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_EQ(generate(args).exit_status, 0);
    EXPECT_EQ(is_root_file(out), c.root);
  }
  const auto named = dir.path() / "named.root";
  ASSERT_EQ(generate({"-n", "100", "--tree", "Events", "-o", named.string()}).exit_status, 0);
  EXPECT_EQ(read_root_sample(named, "Events").size(), 100u);
}

TEST(GeneratedRootSample, BadRootOptionsExitWith2AndWriteNothing) {
  TempDir dir;
  const auto out = dir.path() / "never.root";
  const std::vector<std::vector<std::string>> cases = {
      {"--compression", "gzip"}, {"--level", "10"}, {"--level", "-1"},
      {"--format", "csv"},       {"--tree", ""},    {"--level", "high"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    std::vector<std::string> args{"-o", out.string()};
    args.insert(args.end(), c.begin(), c.end());
    const auto result = generate(args);
    EXPECT_EQ(result.exit_status, 2);
    // The message must name the option at fault, which is the first word of the case.
    EXPECT_NE(result.err.find(c.front()), std::string::npos) << result.err;
    // The target must not even be created, so a bad option has to be found before the output is
    // put in place.
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(GeneratedRootSample, DeviceIsWrittenInPlaceWithTheStatusLineOnStandardError) {
  TempDir dir;
  for (const char* format : {"root", "text"}) {
    SCOPED_TRACE(format);
    // /dev/stdout is the child's own standard output, so the sample itself arrives in result.out
    // and the status line has to go to standard error.
    const auto result =
        generate({"-n", "5000", "-s", "3", "--format", format, "-o", "/dev/stdout"});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.err.find("wrote 5000 entries to '/dev/stdout'"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find("generate_sample"), std::string::npos);
    const auto reference = dir.path() / (std::string("ref.") + format);
    ASSERT_EQ(generate({"-n", "5000", "-s", "3", "--format", format, "-o", reference.string()})
                  .exit_status,
              0);
    const auto captured = dir.path() / (std::string("captured.") + format);
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the file is read back. Binary mode keeps them unchanged.
    std::ofstream(captured, std::ios::binary) << result.out;
    if (std::string(format) == "root") {
      // ROOT output is compared by its decoded entries, text output byte for byte.
      EXPECT_TRUE(read_root_sample(captured) == read_root_sample(reference));
    } else {
      EXPECT_EQ(result.out, read_file(reference));
    }
  }
}

TEST(GeneratedRootSample, FailedWriteLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  TempDir dir;
  for (const char* name : {"sample.root", "sample.txt"}) {
    SCOPED_TRACE(name);
    const auto out = dir.path() / name;
    std::ofstream(out) << "earlier content\n";
    // A file size limit makes a write fail part way through.
    const auto limited = run_program(
        "/bin/sh", {"-c", "ulimit -f 64 && trap '' XFSZ && exec \"$0\" -n 300000 -o \"$1\"",
                    GENERATE_SAMPLE, out.string()});
    // The shell ignores XFSZ, and an ignored signal stays ignored across exec. The write past the
    // limit therefore returns an error that the program can report, instead of the signal killing
    // it.
    EXPECT_EQ(limited.exit_status, 1);
    EXPECT_NE(limited.err.find("cannot write '" + out.string() + "'"), std::string::npos)
        << limited.err;
    EXPECT_EQ(read_file(out), "earlier content\n");
    // With the target gone, anything still listed in the directory is a leftover temporary file.
    fs::remove(out);
    EXPECT_TRUE(file_names(dir.path()).empty()) << testing::PrintToString(file_names(dir.path()));
  }
  // Writes to /dev/full fail with "No space left on device", which tests the error path of a
  // device written in place. Systems without it skip this part.
  if (fs::exists("/dev/full")) {
    const auto full = generate({"-n", "1000", "--format", "root", "-o", "/dev/full"});
    EXPECT_EQ(full.exit_status, 1);
    EXPECT_NE(full.err.find("'/dev/full': No space left on device"), std::string::npos) << full.err;
  }
}

// Starts generate_sample on a sample far too large to finish, waits until its
// temporary file appears beside `out`, and sends it `signal_number`.
int interrupt_mid_write(const fs::path& out, int signal_number) {
  // True once some file other than the target has bytes in it. The target is left out because its
  // earlier content would satisfy the test at once. The error code form of file_size matters
  // because a file can vanish between the listing and the query.
  const auto writing = [&out] {
    for (const auto& e : fs::directory_iterator(out.parent_path())) {
      std::error_code error;
      const auto size = fs::file_size(e.path(), error);
      if (!error && e.path() != out && size > 0) return true;
    }
    return false;
  };
  return testing_support::signal_when_ready(
      GENERATE_SAMPLE, {"-n", "1000000000", "-o", out.string()}, writing, signal_number);
}

TEST(GeneratedRootSample, SignalMidWriteLeavesTheEarlierFileWholeAndNoTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    for (const char* name : {"sample.root", "sample.txt"}) {
      SCOPED_TRACE(std::string(name) + " signal " + std::to_string(signal_number));
      // A fresh directory for each round: a temporary file left by one round would make the next
      // one send its signal too early.
      TempDir dir;
      const auto out = dir.path() / name;
      std::ofstream(out) << "earlier content\n";
      EXPECT_EQ(interrupt_mid_write(out, signal_number), signal_number);
      EXPECT_EQ(read_file(out), "earlier content\n");
      // The listing must be exactly the target, which shows both that it survived and that the
      // temporary file was removed.
      EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{name});
    }
  }
}

}  // namespace
