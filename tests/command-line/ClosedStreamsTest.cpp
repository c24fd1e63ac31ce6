// A program started without standard input, output or error writes the same
// results as one started with all three.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::run_program;

struct ProgramRun {
  const char* name;
  const char* program;
  std::vector<std::string> args;  // "OUT" stands for the results file
  enum Results { file, root_file, standard_output } results;
};

std::vector<std::string> with_output(std::vector<std::string> args, const std::string& out) {
  for (auto& a : args)
    if (a == "OUT") a = out;
  return args;
}

// The results of a finished run: its file, or what it wrote on standard output.
std::string results_of(const ProgramRun& run, const testing_support::ProgramResult& result,
                       const std::string& out) {
  return run.results == ProgramRun::standard_output ? result.out : read_file(out);
}

TEST(ClosedStandardStreams, LeaveTheResultsAsTheyAreWithAllOpen) {
  testing_support::TempDir dir;
  const std::string d = dir.path().string() + "/";
  dir.write("run.txt",
            "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I\n"
            "5 1 1 1 3\n15 1 1 0 7\n25 1 1 1 3\n25 2 1 0 0\n");
  dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
  dir.write("eff.txt", "Efficiency E Energy 3 0 30 FullEnergy\n");
  // Without Flange the run warns (on standard error) that its results are
  // whole-array only.
  dir.write("no-flange.txt", "Energy/D:FullEnergy/I\n5 1\n15 0\n");
  dir.write("hits.txt", "12 0 1 1\n3 2 4 0.662\n");
  const std::vector<std::string> efficiency = {"-D", d + "exogam.txt", "-E", d + "eff.txt",
                                               "-I", d + "run.txt"};
  auto with = [](std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  const auto part = run_program(QELEFFICIENCY_PATH, with(efficiency, {"-O", d + "part.csv"}));
  ASSERT_EQ(part.exit_status, 0) << part.err;
  const std::string table = std::string(GEOMETRY_DIR) + "/CoherentGe.xcom";

  const std::vector<ProgramRun> runs = {
      {"qelefficiency", QELEFFICIENCY_PATH, with(efficiency, {"-O", "OUT"}), ProgramRun::file},
      {"qelefficiency -O .root", QELEFFICIENCY_PATH, with(efficiency, {"-O", "OUT"}),
       ProgramRun::root_file},
      {"qelefficiency with a warning",
       QELEFFICIENCY_PATH,
       {"-D", d + "exogam.txt", "-E", d + "eff.txt", "-I", d + "no-flange.txt", "-O", "OUT"},
       ProgramRun::file},
      {"qelmerge", QELMERGE_PATH, {"-O", "OUT", d + "part.csv"}, ProgramRun::file},
      {"interaction_geometry --hits -O",
       INTERACTION_GEOMETRY_PATH,
       {"--table", table, "--hits", d + "hits.txt", "-O", "OUT"},
       ProgramRun::file},
      {"interaction_geometry --hits",
       INTERACTION_GEOMETRY_PATH,
       {"--table", table, "--hits", d + "hits.txt"},
       ProgramRun::standard_output},
      {"interaction_geometry", INTERACTION_GEOMETRY_PATH, {}, ProgramRun::standard_output},
      {"generate_sample text", GENERATE_SAMPLE_PATH, {"-n", "50", "-o", "OUT"}, ProgramRun::file},
      {"generate_sample ROOT",
       GENERATE_SAMPLE_PATH,
       {"-n", "50", "--format", "root", "-o", "OUT"},
       ProgramRun::root_file},
  };
  for (const auto& run : runs) {
    testing_support::RunOptions options;
    options.workdir = GEOMETRY_DIR;  // the built-in run reads ./CoherentGe.xcom there
    const std::string suffix = run.results == ProgramRun::root_file ? ".root" : ".out";
    // One name for every run: a ROOT file holds its own name.
    const std::string out = d + "results" + suffix;
    const auto normal = run_program(run.program, with_output(run.args, out), options);
    ASSERT_EQ(normal.exit_status, 0) << run.name << ": " << normal.err;
    const std::string expected = results_of(run, normal, out);
    ASSERT_FALSE(expected.empty()) << run.name;
    for (const int fd : {0, 1, 2}) {
      if (run.results == ProgramRun::standard_output && fd == 1) continue;
      SCOPED_TRACE(std::string(run.name) + ", descriptor " + std::to_string(fd) + " closed");
      options.closed_descriptor = fd;
      std::filesystem::remove(out);
      const auto closed = run_program(run.program, with_output(run.args, out), options);
      EXPECT_EQ(closed.exit_status, 0) << closed.err;
      const std::string got = results_of(run, closed, out);
      if (run.results == ProgramRun::root_file) {
        // A ROOT file carries its date and UUID: the same size, and
        // the file's own header where the console text would have gone.
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(got.rfind("root", 0), 0u) << got.substr(0, 40);
      } else {
        EXPECT_EQ(got, expected);
      }
    }
  }
}

// Results named through a standard stream that the program started without
// (/dev/stdout with `>&-`) would go to the /dev/null that stands in for it:
// the run fails instead, before any work, as writing to the closed stream would.
TEST(ClosedStandardStreams, ResultsNamedThroughAClosedStreamFailTheRun) {
  testing_support::TempDir dir;
  const std::string d = dir.path().string() + "/";
  dir.write("run.txt", "Energy/D:FullEnergy/I\n5 1\n15 0\n");
  dir.write("eff.txt", "Efficiency E Energy 3 0 30 FullEnergy\n");
  const auto part = run_program(QELEFFICIENCY_PATH,
                                {"-E", d + "eff.txt", "-I", d + "run.txt", "-O", d + "part.csv"});
  ASSERT_EQ(part.exit_status, 0) << part.err;
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;  // "OUT" stands for the results file
  };
  const Case cases[] = {
      {"qelefficiency",
       QELEFFICIENCY_PATH,
       {"-E", d + "eff.txt", "-I", d + "run.txt", "-O", "OUT"}},
      {"qelmerge", QELMERGE_PATH, {"-O", "OUT", d + "part.csv"}},
      {"generate_sample", GENERATE_SAMPLE_PATH, {"-n", "50", "-o", "OUT"}},
  };
  for (const auto& c : cases) {
    for (const char* through : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
      SCOPED_TRACE(std::string(c.name) + " -O " + through);
      testing_support::RunOptions options;
      options.closed_descriptor = 1;
      const auto closed = run_program(c.program, with_output(c.args, through), options);
      EXPECT_EQ(closed.exit_status, 1) << closed.err;
      EXPECT_NE(closed.err.find(through), std::string::npos) << closed.err;
      // With standard output open, the same command writes its results there.
      const auto open = run_program(c.program, with_output(c.args, through));
      EXPECT_EQ(open.exit_status, 0) << open.err;
      EXPECT_FALSE(open.out.empty());
    }
  }
  // /dev/null named as such is still a place to send results to.
  testing_support::RunOptions options;
  options.closed_descriptor = 1;
  const auto discarded = run_program(
      QELEFFICIENCY_PATH, {"-E", d + "eff.txt", "-I", d + "run.txt", "-O", "/dev/null"}, options);
  EXPECT_EQ(discarded.exit_status, 0) << discarded.err;
}

}  // namespace
