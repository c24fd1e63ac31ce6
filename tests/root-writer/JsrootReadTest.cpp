// The files we write, read by jsroot (the npm package, run by Node.js through
// read_with_jsroot.mjs): an independent reader of ROOT files. Every value it
// prints must be the one written: generate_sample's files in each compression
// against the text tree of the same seed, and a file of every basic type with
// the 8-byte layouts of big files forced; the same as RNTuples.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "JsrootAvailable.h"
#include "RunProgram.h"
#include "SampleFiles.h"
#include "TempDir.h"
#include "WrittenTree.h"

namespace {

namespace fs = std::filesystem;
using root_writer_tests::missing_jsroot;
using root_writer_tests::value_of;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// What jsroot prints for `branches` of tree `tree` in `file`.
std::string read_with_jsroot(const fs::path& file, const std::string& tree,
                             const std::vector<std::string>& branches) {
  std::vector<std::string> args{JSROOT_SCRIPT, JSROOT_PACKAGE, file.string(), tree};
  args.insert(args.end(), branches.begin(), branches.end());
  const auto result = run_program(NODE_PROGRAM, args);
  EXPECT_EQ(result.exit_status, 0) << "jsroot refused " << file << ":\n" << result.err;
  return result.out;
}

class JsrootRead : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string why = missing_jsroot();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_P(JsrootRead, GeneratedSampleHoldsTheTextTreesEntries) {
  TempDir dir;
  const auto text = dir.path() / "sample.txt";
  const auto root = dir.path() / "sample.root";
  const std::string entries = "100000";
  ASSERT_EQ(
      run_program(GENERATE_SAMPLE, {"-n", entries, "-s", "9", "-o", text.string()}).exit_status, 0);
  std::vector<std::string> args = {"-n", entries, "-s", "9", "-o", root.string(), "--compression"};
  const std::string param = GetParam();
  const bool rntuple = param.rfind("rntuple-", 0) == 0;
  args.push_back(rntuple ? param.substr(8) : param);
  if (rntuple) args.insert(args.end(), {"--format", "rntuple"});
  const auto written = run_program(GENERATE_SAMPLE, args);
  ASSERT_EQ(written.exit_status, 0) << written.err;

  const auto expected = root_writer_tests::parse_entries(read_file(text), 1);
  const auto got = root_writer_tests::parse_entries(
      read_with_jsroot(root, "SimulatedTree", {"Energy", "Theta", "Phi", "FullEnergy", "Flange"}),
      0);
  ASSERT_EQ(expected.size(), 100000u);
  ASSERT_EQ(got.size(), expected.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!(got[i] == expected[i]) && wrong++ < 3) ADD_FAILURE() << "entry " << i;
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Compressions, JsrootRead,
                         testing::Values("none", "zlib", "lzma", "lz4", "zstd", "rntuple-none",
                                         "rntuple-zstd", "rntuple-zlib"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// jsroot's numbers are doubles and its booleans true/false. It works out
// 64-bit integers in doubles from their two 32-bit halves: only those within
// 2^53 can come out exact, and negative ones below -2^32 come out 2^32 off
// (jsroot 7.11; our reader reads the values as written), so
// neither is compared.
template <typename T>
bool printed_as(const std::string& word, T written) {
  if constexpr (std::is_same_v<T, bool>) {
    return word == (written ? "true" : "false");
  } else {
    if constexpr (sizeof(T) == 8 && std::is_integral_v<T>) {
      const double magnitude = std::fabs(static_cast<double>(written));
      if (magnitude > 9007199254740992.0 || static_cast<double>(written) < -4294967296.0) {
        return true;
      }
    }
    return std::stod(word) == static_cast<double>(written);
  }
}

class JsrootReadLayouts : public JsrootRead {};

TEST_P(JsrootReadLayouts, EveryBasicTypeReadsBack) {
  const bool large_layout = std::string(GetParam()) == "large";
  TempDir dir;
  const auto path = dir.path() / "every.root";
  root_writer::WriterOptions options;
  options.compression = {root_writer::Algorithm::zlib, 1};
  options.shared_basket_boundaries = false;
  if (large_layout) options.big_file_start = 1000;
  constexpr std::int64_t kEntries = 20000;
  if (std::string(GetParam()) == "rntuple") {
    root_writer_tests::write_every_type_as_rntuple(path, "Every", kEntries, options, {1000, 7000});
  } else {
    root_writer_tests::write_every_type(path, "Every", kEntries, options);
  }

  const std::vector<std::string> branches{"B", "b", "S", "s", "I", "i", "L", "l", "F", "D", "O"};
  std::istringstream lines(read_with_jsroot(path, "Every", branches));
  std::string line;
  std::int64_t entry = 0;
  std::int64_t wrong = 0;
  for (; std::getline(lines, line); ++entry) {
    std::istringstream in(line);
    std::string w[11];
    for (auto& word : w) in >> word;
    const bool same =
        printed_as(w[0], value_of<char>(entry)) &&
        printed_as(w[1], value_of<unsigned char>(entry)) &&
        printed_as(w[2], value_of<short>(entry)) &&
        printed_as(w[3], value_of<unsigned short>(entry)) &&
        printed_as(w[4], value_of<int>(entry)) && printed_as(w[5], value_of<unsigned>(entry)) &&
        printed_as(w[6], value_of<long long>(entry)) &&
        printed_as(w[7], value_of<unsigned long long>(entry)) &&
        printed_as(w[8], value_of<float>(entry)) && printed_as(w[9], value_of<double>(entry)) &&
        printed_as(w[10], value_of<bool>(entry));
    if (!same && wrong++ < 3) ADD_FAILURE() << "entry " << entry << ": " << line;
  }
  EXPECT_EQ(entry, kEntries);
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, JsrootReadLayouts, testing::Values("small", "large", "rntuple"));

}  // namespace
