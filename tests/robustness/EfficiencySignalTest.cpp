// qelefficiency interrupted by SIGINT, SIGTERM, SIGHUP or SIGQUIT while it
// treats entries: it ends by that signal, and the earlier results file stays
// whole with no temporary file beside it (the one created before the pass is
// removed).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "BadFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;

class QelEfficiencySignal : public ::testing::TestWithParam<int> {};

TEST_P(QelEfficiencySignal, EndsByTheSignalAndKeepsEarlierResults) {
  testing_support::TempDir dir;
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  dir.write("efficiency.csv", "earlier results\n");
  // Enough entries that the loop still runs when the signal arrives: the long
  // tree, chained 10 times.
  testing_support::write_long_tree(dir, "run.root");
  const std::string listing = robustness::folder_listing(dir.path());

  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  options.kill_after_signal = GetParam();
  options.kill_after_output = " Number of Event to be treated : 20000000";
  // SIGQUIT would leave a core file beside the results.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  std::vector<std::string> args = {"-E", "eff.txt", "--allow-repeated-input"};
  for (int i = 0; i < 10; ++i) args.insert(args.end(), {"-I", "run.root"});
  const auto result = testing_support::run_program(QELEFFICIENCY_PROGRAM, args, options);

  EXPECT_EQ(result.signal, GetParam()) << "exit status " << result.exit_status << "\n"
                                       << result.err;
  EXPECT_EQ(read_file(dir.path() / "efficiency.csv"), "earlier results\n");
  EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
}

INSTANTIATE_TEST_SUITE_P(Signals, QelEfficiencySignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& test) {
                           switch (test.param) {
                             case SIGINT:
                               return std::string("Sigint");
                             case SIGTERM:
                               return std::string("Sigterm");
                             case SIGHUP:
                               return std::string("Sighup");
                             default:
                               return std::string("Sigquit");
                           }
                         });

}  // namespace
