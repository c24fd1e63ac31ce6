// Worker threads: qelefficiency reads QEL_THREADS strictly, and a run of it
// (or of the sample writer) under an address-space limit (as batch nodes set)
// with many threads ends with the right results or "out of memory", never in
// an abort or a message that blames the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "Sanitized.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

using testing_support::kSanitized;

const char* const kDefinitions = "Efficiency E Energy 3 0 30 FullEnergy\n";

// The demo's two definitions and all 18 flanges: a run that fills every block.
void write_whole_array_settings(const TempDir& dir) {
  dir.write("eff.txt",
            "Efficiency FullEnergyVsEnergy Energy 150 0 1500 FullEnergy\n"
            "Efficiency FullEnergyVsTheta Theta 36 0 3.14159265358979 FullEnergy\n");
  std::string flanges;
  for (int flange = 1; flange <= 18; ++flange)
    flanges += "Exogam Flange " + std::to_string(flange) + " Distance 147\n";
  dir.write("exogam.txt", flanges);
}

testing_support::ProgramResult run_with(const TempDir& dir, const std::vector<std::string>& env,
                                        const std::vector<std::string>& args,
                                        std::uint64_t address_space_limit = 0) {
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  options.environment = env;
  options.address_space_limit = address_space_limit;
  return testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);
}

TEST(WorkerThreads, QelThreadsThatIsNoPositiveWholeNumberIsRefusedNamingIt) {
  TempDir dir;
  dir.write("eff.txt", kDefinitions);
  testing_support::write_tree(dir, "run.root", testing_support::counted_tree());
  const char* const values[] = {"0", "-1", "abc", "1e3", "", " 4", "4x"};
  for (const char* value : values) {
    for (const bool count : {false, true}) {
      SCOPED_TRACE(std::string("QEL_THREADS='") + value + "'" + (count ? " --count" : ""));
      std::vector<std::string> args = {"-E", "eff.txt", "-I", "run.root", "-O", "out.csv"};
      if (count) args = {"--count", "-I", "run.root"};
      const auto result = run_with(dir, {std::string("QEL_THREADS=") + value}, args);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.err.rfind("qelefficiency: QEL_THREADS='" + std::string(value) + "'", 0), 0u)
          << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.csv"));
    }
  }
}

TEST(WorkerThreads, AVeryLargeQelThreadsIsCappedWithOneLineOfWarning) {
  TempDir dir;
  dir.write("eff.txt", kDefinitions);
  testing_support::write_tree(dir, "run.root", testing_support::counted_tree());
  const auto one =
      run_with(dir, {"QEL_THREADS=1"}, {"-E", "eff.txt", "-I", "run.root", "-O", "one.csv"});
  ASSERT_EQ(one.exit_status, 0) << one.err;
  const auto many =
      run_with(dir, {"QEL_THREADS=100000"}, {"-E", "eff.txt", "-I", "run.root", "-O", "many.csv"});
  EXPECT_EQ(many.exit_status, 0) << many.err;
  EXPECT_EQ(many.err.rfind("qelefficiency: warning: QEL_THREADS=100000 ", 0), 0u) << many.err;
  EXPECT_EQ(many.err.find('\n'), many.err.size() - 1) << many.err;
  EXPECT_EQ(read_file(dir.path() / "many.csv"), read_file(dir.path() / "one.csv"));
}

TEST(WorkerThreads, ManyThreadsUnderAnAddressSpaceLimitGiveTheResultsOrOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
  TempDir dir;
  write_whole_array_settings(dir);
  // A sample of the generator's: baskets of varied values, as a run reads.
  const auto generated = testing_support::run_program(
      GENERATE_SAMPLE_PROGRAM,
      {"-n", "2000000", "-s", "1", "-o", (dir.path() / "s.root").string()});
  ASSERT_EQ(generated.exit_status, 0) << generated.err;
  const std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt",
                                         "-I", "s.root",     "-O", "out.csv"};
  const auto free_run = run_with(dir, {"QEL_THREADS=4"}, args);
  ASSERT_EQ(free_run.exit_status, 0) << free_run.err;
  const std::string expected = read_file(dir.path() / "out.csv");
  // From limits where few threads fit to ones where every thread does. From
  // 256 MB on, the threads that fit leave room for the reading: the run ends
  // with the results. Below, it may also stop for lack of memory.
  for (const unsigned threads : {15u, 64u}) {
    for (std::uint64_t mb = 64; mb <= 640; mb += 32) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(mb) + " MB");
      std::filesystem::remove(dir.path() / "out.csv");
      const auto result = run_with(dir, {"QEL_THREADS=" + std::to_string(threads)}, args, mb << 20);
      ASSERT_EQ(result.signal, 0) << result.err;
      if (result.exit_status == 0) {
        EXPECT_EQ(read_file(dir.path() / "out.csv"), expected);
        continue;
      }
      EXPECT_LT(mb, 256u) << result.err;
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_NE(result.err.find("out of memory"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("damaged"), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find("zlib"), std::string::npos) << result.err;
    }
  }
}

// Under a data limit (ulimit -d), which the thread count does not follow,
// threads run out of memory as they start reading, each at its own point.
// Every run must end with the results or "out of memory". A buffer kept per
// thread in a thread_local (whose destructor glibc registers with memory of
// its own, aborting when it cannot) aborted about 4 runs in 100 here, and
// dropping queued jobs at exit (the broken promise's error is allocated in a
// destructor) about 1 in 500: the limit goes through every megabyte where
// the threads start and stop, and the first abort ends the test.
TEST(WorkerThreads, ManyThreadsUnderADataLimitGiveTheResultsOrOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot run under a data limit";
  TempDir dir;
  write_whole_array_settings(dir);
  const auto generated = testing_support::run_program(
      GENERATE_SAMPLE_PROGRAM, {"-n", "300000", "-s", "1", "-o", (dir.path() / "s.root").string()});
  ASSERT_EQ(generated.exit_status, 0) << generated.err;
  const std::vector<std::string> args = {"-D", "exogam.txt", "-E", "eff.txt",
                                         "-I", "s.root",     "-O", "out.csv"};
  ASSERT_EQ(run_with(dir, {"QEL_THREADS=4"}, args).exit_status, 0);
  const std::string expected = read_file(dir.path() / "out.csv");
  int finished = 0;
  for (std::uint64_t mb = 64; mb <= 320; ++mb) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    std::filesystem::remove(dir.path() / "out.csv");
    testing_support::RunOptions options;
    options.workdir = dir.path().string();
    options.environment = {"QEL_THREADS=64"};
    options.data_limit = mb << 20;
    const auto result = testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);
    ASSERT_EQ(result.signal, 0) << result.err;
    if (result.exit_status == 0) {
      ++finished;
      EXPECT_EQ(read_file(dir.path() / "out.csv"), expected);
      continue;
    }
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("out of memory"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.csv"));
  }
  EXPECT_GT(finished, 0) << "no run had room to finish: the limits test nothing";
}

// Baskets of 4 MiB of values, 24 of them a branch: with 64 threads a column
// would read them all ahead (96 MiB of Energy's values, 48 of FullEnergy's)
// were it not for its budget of 16 MiB, which keeps a run with 64 threads
// within some 15 MiB of a one-thread run, which reads none ahead.
TEST(WorkerThreads, TheBasketsReadAheadStayWithinTheirBudgetWhateverTheThreads) {
  TempDir dir;
  dir.write("eff.txt", kDefinitions);
  std::string tree = "Energy/D:FullEnergy/I\n";
  for (int i = 0; i < 30; ++i) tree += std::to_string(i) + (i % 3 ? " 1\n" : " 0\n");
  testing_support::TreeFixtureOptions options;
  options.zlib = true;  // the file stays small; its values do not
  options.basket_bytes = 4 << 20;
  options.repeat = (24 * (4 << 20) / 8 + 29) / 30;
  // Written by a child process, so that this one stays small: a program's
  // peak counts from the memory of the process that forked it.
  const pid_t writer = fork();
  if (writer == 0) {
    testing_support::write_tree(dir, "big.root", tree, options);
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> args = {"-E", "eff.txt", "-I", "big.root", "-O", "out.csv"};
  const auto one = run_with(dir, {"QEL_THREADS=1"}, args);
  ASSERT_EQ(one.exit_status, 0) << one.err;
  const std::string expected = read_file(dir.path() / "out.csv");
  const auto many = run_with(dir, {"QEL_THREADS=64"}, args);
  ASSERT_EQ(many.exit_status, 0) << many.err;
  EXPECT_EQ(read_file(dir.path() / "out.csv"), expected);
  // Both peaks count from this process's memory, which each child starts with.
  EXPECT_LT(many.peak_rss_kb, one.peak_rss_kb + (64 << 10)) << "peak resident memory in kB";
}

TEST(WorkerThreads, TheSampleWriterUnderAnAddressSpaceLimitWritesOrSaysOutOfMemory) {
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot run under an address-space limit";
  TempDir dir;
  // From limits where its compression threads cannot all start to ones where they can.
  for (std::uint64_t mb = 40; mb <= 120; mb += 8) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    testing_support::RunOptions options;
    options.address_space_limit = mb << 20;
    const auto result = testing_support::run_program(
        GENERATE_SAMPLE_PROGRAM, {"-n", "200000", "-o", (dir.path() / "s.root").string()}, options);
    ASSERT_EQ(result.signal, 0) << result.err;
    if (result.exit_status != 0) {
      EXPECT_EQ(result.err, "generate_sample: out of memory (no sample written)\n");
    }
  }
}

}  // namespace
