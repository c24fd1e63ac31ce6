// Results and samples interrupted while they are written: SIGQUIT and SIGXFSZ
// remove the temporary file as SIGINT does; SIGKILL cannot be caught, and the
// temporary file it leaves is removed by the next run that writes the same file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

// No core file may land beside the results of a run ended by SIGQUIT or SIGXFSZ.
void no_core_files() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// This host's name as temporary files carry it.
std::string host_name() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string name(host);
  for (char& c : name)
    if (c == '/' || c == '-') c = '_';
  return name.substr(0, 64);
}

std::vector<std::string> partial_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".partial-") != std::string::npos)
      names.push_back(entry.path().filename().string());
  return names;
}

// Starts generate_sample on a sample far too large to finish, waits until its
// temporary file beside `out` holds bytes, and sends it `signal_number`.
// Returns the signal that ended it (-1 when it exited).
int interrupt_generator(const fs::path& out, int signal_number) {
  const auto writing = [&out] {
    for (const auto& name : partial_files(out.parent_path())) {
      std::error_code error;
      if (fs::file_size(out.parent_path() / name, error) > 0) return true;
    }
    return false;
  };
  return testing_support::signal_when_ready(
      GENERATE_SAMPLE_PROGRAM, {"-n", "1000000000", "-o", out.string()}, writing, signal_number);
}

struct SignalCase {
  const char* name;
  int signal_number;
  bool leaves_temporary;  // the signal cannot be caught
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) {
  return out << c.name;
}

class GeneratorInterrupted : public ::testing::TestWithParam<SignalCase> {};

TEST_P(GeneratorInterrupted, KeepsTheEarlierSampleAndLeavesNoTemporaryFileForLong) {
  const SignalCase& c = GetParam();
  no_core_files();
  TempDir dir;
  const auto out = dir.path() / "sample.txt";
  std::ofstream(out) << "earlier content\n";
  EXPECT_EQ(interrupt_generator(out, c.signal_number), c.signal_number);
  EXPECT_EQ(read_file(out), "earlier content\n");
  EXPECT_EQ(partial_files(dir.path()).size(), c.leaves_temporary ? 1u : 0u)
      << robustness::folder_listing(dir.path());

  // The next run that writes the sample removes what a killed one left.
  const auto next =
      testing_support::run_program(GENERATE_SAMPLE_PROGRAM, {"-n", "10", "-o", out.string()});
  EXPECT_EQ(next.exit_status, 0) << next.err;
  EXPECT_EQ(robustness::folder_listing(dir.path()), "sample.txt ");
}

INSTANTIATE_TEST_SUITE_P(Signals, GeneratorInterrupted,
                         ::testing::Values(SignalCase{"Sigquit", SIGQUIT, false},
                                           SignalCase{"Sigxfsz", SIGXFSZ, false},
                                           SignalCase{"Sigkill", SIGKILL, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& test) {
                           return std::string(test.param.name);
                         });

// A pid that no process has: a child's, once it is reaped.
pid_t gone_pid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// qelefficiency creates its temporary file before the pass: SIGKILL during the
// pass leaves it, and the next run removes it, but not one of a process that runs.
TEST(ResultsInterrupted, KilledRunsTemporaryFileIsRemovedByTheNextRun) {
  TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  testing_support::write_long_tree(dir, "run.root");
  testing_support::write_tree(dir, "small.root",
                              std::string(testing_support::kSampleBranches) + "5 1 0 0 7\n");
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  options.kill_after_signal = SIGKILL;
  options.kill_after_output = " Number of Event to be treated : 20000000";
  std::vector<std::string> args = {"-E", "eff.txt", "--allow-repeated-input"};
  for (int i = 0; i < 10; ++i) args.insert(args.end(), {"-I", "run.root"});
  const auto killed = testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);
  ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
  ASSERT_EQ(partial_files(dir.path()).size(), 1u) << robustness::folder_listing(dir.path());

  const std::string alive =
      "efficiency.csv.partial-" + std::to_string(getpid()) + "@" + host_name() + "-abcdef";
  const std::string gone =
      "efficiency.csv.partial-" + std::to_string(gone_pid()) + "@" + host_name() + "-ghijkl";
  const std::string elsewhere = "efficiency.csv.partial-1@another_host-mnopqr";
  for (const auto& name : {alive, gone, elsewhere}) dir.write(name, "partial");

  testing_support::RunOptions plain;
  plain.workdir = dir.path().string();
  const auto next = testing_support::run_program(QELEFFICIENCY_PROGRAM,
                                                 {"-E", "eff.txt", "-I", "small.root"}, plain);
  ASSERT_EQ(next.exit_status, 0) << next.err;
  std::vector<std::string> left = partial_files(dir.path());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {alive, elsewhere};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_TRUE(fs::exists(dir.path() / "efficiency.csv"));
}

}  // namespace
