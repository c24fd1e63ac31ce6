/*
 * Checks the results table as text and, separately, how a text gets into its file.
 * format_results_csv() must write numbers that read back as the same doubles.
 * write_file_atomically() either replaces a regular file completely or throws qel::Error and
 * leaves the earlier one whole; a device is written in place instead. After both successes and
 * failures the tests list the folder, since a leftover temporary would show there.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Errors.h"
#include "ResultsCsv.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// Keeps the empty piece after a final separator, which getline() alone would lose: "a,b," gives
// three parts. The field counts below rely on it, since a row may end in empty columns. Empty text
// gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The order of a directory listing is unspecified, so compare the result directly only where one
// name is expected.
std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(ResultsCsv, WritesHeaderThenOneLinePerRow) {
  const double inf = std::numeric_limits<double>::infinity();
  qel::ResultRow under{"E", "all", -inf, 0, 2, 1, 0.5, 0.25, 0.25};
  // Nothing was counted, so there is no efficiency; its two errors are then written as empty
  // fields as well, although they are set to 0 here.
  qel::ResultRow empty{"E", "3", 0, 0.5, 0, 0, std::nullopt, 0, 0};
  qel::ResultRow over{"E", "all", 2, inf, 1, 1, 1.0, 0.5, 0};
  // A bin's means end its row, in the shortest form; one without passed
  // entries has the first only.
  qel::ResultRow bin{"E", "3", 0.5, 2, 4, 0, 0.0, 0, 0.3};
  bin.x_mean = 0.1 + 1.2;
  EXPECT_EQ(qel::format_results_csv({under, empty, bin, over}),
            "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
            "x_mean_passed\n"
            "E,all,-inf,0,2,1,0.5,0.25,0.25,,\n"
            "E,3,0,0.5,0,0,,,,,\n"
            "E,3,0.5,2,4,0,0,0,0.3,1.3,\n"
            "E,all,2,inf,1,1,1,0.5,0,,\n");
}

TEST(ResultsCsv, NumbersReadBackExactly) {
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-300, 123456.789e10, 0.6827};
  for (const double v : values) {
    SCOPED_TRACE(v);
    // The total is the largest 64-bit unsigned value. It is compared as text further down, because
    // a double could not hold it exactly.
    qel::ResultRow row{"E", "all", v, v * 2, 18446744073709551615ull, 7, v, v - 0, 1 - v};
    row.x_mean = v * 1.5;
    row.x_mean_passed = v * 1.25;
    const auto lines = split(qel::format_results_csv({row}), '\n');
    ASSERT_EQ(lines.size(), 3u);  // header, row, and the empty piece after the last newline
    const auto fields = split(lines[1], ',');
    ASSERT_EQ(fields.size(), 11u);
    EXPECT_EQ(std::strtod(fields[9].c_str(), nullptr), v * 1.5);
    EXPECT_EQ(std::strtod(fields[10].c_str(), nullptr), v * 1.25);
    EXPECT_EQ(std::strtod(fields[2].c_str(), nullptr), v);
    EXPECT_EQ(std::strtod(fields[3].c_str(), nullptr), v * 2);
    EXPECT_EQ(fields[4], "18446744073709551615");
    EXPECT_EQ(std::strtod(fields[6].c_str(), nullptr), v);
    EXPECT_EQ(std::strtod(fields[7].c_str(), nullptr), v - 0);
    EXPECT_EQ(std::strtod(fields[8].c_str(), nullptr), 1 - v);
  }
}

TEST(AtomicFile, ReplacesAnEarlierFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto path = dir.write("results.csv", "old results\n");
  qel::write_file_atomically(path.string(), "new results\n");
  EXPECT_EQ(read_file(path), "new results\n");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"results.csv"});
}

TEST(AtomicFile, FailedWriteLeavesTheEarlierFileWholeAndNoTemporary) {
  TempDir dir;
  const auto path = dir.write("results.csv", "old results\n");
  // Files may grow to 100 bytes only: the write fails part-way with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  // The limit applies to the whole process. Only the soft limit is lowered, so the old value can
  // be set again without privileges. SIGXFSZ is ignored because by default it would end the
  // program before write() could report the error.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    qel::write_file_atomically(path.string(), std::string(10000, 'x'));
  } catch (const qel::Error& error) {
    message = error.what();
  }
  // Put back before the checks, so that nothing after this point writes under the 100-byte limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(message.find(path.string() + ": cannot write the results file"), std::string::npos)
      << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(read_file(path), "old results\n");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"results.csv"});
}

TEST(AtomicFile, FailedRenameRemovesTheTemporary) {
  TempDir dir;
  // A file cannot be renamed over a folder, so the text itself can be written and only the last
  // step fails. The temporary exists by then and has to be removed.
  std::filesystem::create_directory(dir.path() / "results.csv");
  std::filesystem::create_directory(dir.path() / "results.csv" / "inside");
  EXPECT_THROW(qel::write_file_atomically((dir.path() / "results.csv").string(), "text\n"),
               qel::Error);
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"results.csv"});
}

TEST(AtomicFile, MissingFolderIsAnErrorNamingThePath) {
  TempDir dir;
  // The missing folder is not created on the way; the error begins with the path the caller gave.
  const auto path = (dir.path() / "no-such-folder" / "results.csv").string();
  try {
    qel::write_file_atomically(path, "text\n");
    ADD_FAILURE() << "no error";
  } catch (const qel::Error& error) {
    EXPECT_EQ(std::string(error.what()).rfind(path + ": cannot write the results file: ", 0), 0u)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
  }
}

TEST(AtomicFile, DeviceIsWrittenInPlaceAndKept) {
  // Renaming a file over /dev/full once replaced the device by a plain file.
  struct stat before {};
  if (stat("/dev/full", &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no /dev/full";
  try {
    qel::write_file_atomically("/dev/full", "text\n");
    ADD_FAILURE() << "no error";
  } catch (const qel::Error& error) {
    // Writing to this device fails with "No space left on device", so the error shows that the
    // text really went to the device.
    EXPECT_EQ(std::string(error.what()),
              "/dev/full: cannot write the results file: write: No space left on device")
        << error.what();
  }
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // The same device number as before: it is still that device and not merely some character
  // device.
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

}  // namespace
