// interaction_geometry with options: one given hit, or a hit list written as CSV,
// checked against the detector model's operations called directly.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CrossSectionFile.h"
#include "CsvText.h"
#include "GeometryTestSupport.h"
#include "RunProgram.h"
#include "TExogamGeo.h"
#include "TempDir.h"

namespace {

using geometry_testing::split_lines;
using testing_support::read_file;
using testing_support::run_program;
using testing_support::RunOptions;
using testing_support::TempDir;

// Eleven names, in the order ExpectLine indexes the fields: 0 to 2 give the place, 3 the energy, 4
// the depth, 5 to 9 the angles and 10 the converged flag.
constexpr const char* kHeader =
    "flange,crystal,segment,energy,depth_mm,theta_rad,theta_deg,angle_x_deg,angle_y_deg,"
    "angle_z_deg,converged";

struct HitCase {
  short flange;
  short crystal;
  short segment;
  double energy;
};

// What the model says of a hit, computed through its own operations.
struct Expected {
  double depth;
  // False when the solver returned the zero vector; the angles then mean nothing, and ExpectLine
  // does not compare them.
  bool converged;
  double angles[5];  // theta rad, theta deg, against x, y, z in degrees
};

// Works out one hit in this process with a fresh model: all 18 flanges at 147.0, the hit set
// first, then the solve for it. The distances and solver arguments must agree with those the
// program uses, or the CSV values may no longer match these.
Expected Solve(const std::map<double, double>& table, double source_z, const HitCase& hit) {
  std::map<unsigned int, double> distances;
  for (unsigned int flange = 1; flange <= 18; ++flange) distances[flange] = 147.0;
  TExogamGeo model(distances, source_z, table);
  geometry_testing::CapturedStreams quiet;  // the model's trace is of no interest here
  model.SetGammaInteractionPoint(hit.flange, hit.crystal, hit.segment, hit.energy);
  Vector3D source(0, 0, source_z);
  const Vector3D v = model.newton_raphson(1.5, source, 1e-6, 100);
  const auto degrees = [](double radians) { return radians * 180 / PI; };
  const double theta = v.angle(Vector3D(0, 0, 1));
  return {model.interaction_depth(hit.energy),
          v.norm() != 0,
          {theta, degrees(theta), degrees(v.angle(Vector3D(1, 0, 0))),
           degrees(v.angle(Vector3D(0, 1, 0))), degrees(v.angle(Vector3D(0, 0, 1)))}};
}

// Checks one CSV line against the model's answer for `hit`.
void ExpectLine(const std::string& line, const HitCase& hit, const Expected& expected) {
  SCOPED_TRACE(line);
  const auto f = testing_support::csv_fields(line);
  // A failed ASSERT leaves only this function, so the caller goes on with its next line; here it
  // keeps f[10] from being read out of a short line.
  ASSERT_EQ(f.size(), 11u);
  EXPECT_EQ(std::stoi(f[0]), hit.flange);
  EXPECT_EQ(std::stoi(f[1]), hit.crystal);
  EXPECT_EQ(std::stoi(f[2]), hit.segment);
  // Exact: the energy must come back as the very double that was given, while the computed values
  // below may differ by a few units in the last place.
  EXPECT_EQ(std::strtod(f[3].c_str(), nullptr), hit.energy);
  // Compared for failed solves too: the depth can be infinite there, and infinity equals itself in
  // this check.
  EXPECT_DOUBLE_EQ(std::strtod(f[4].c_str(), nullptr), expected.depth);
  EXPECT_EQ(f[10], expected.converged ? "1" : "0");
  for (int i = 0; i < 5; ++i) {
    if (expected.converged) {
      EXPECT_DOUBLE_EQ(std::strtod(f[5 + i].c_str(), nullptr), expected.angles[i]) << i;
    } else {
      // A failed solve must leave its five angle fields empty, not fill them with zeros or nan.
      EXPECT_EQ(f[5 + i], "") << i;
    }
  }
}

// GoogleTest builds a new fixture for each test, so each has its own scratch folder; a test that
// relies on the default table must first write CoherentGe.xcom into it.
struct GeometryProgram : ::testing::Test {
  TempDir dir;

  testing_support::ProgramResult Run(const std::vector<std::string>& args,
                                     const std::string& stdin_text = "") {
    RunOptions options;
    options.workdir = dir.path().string();
    options.stdin_text = stdin_text;
    return run_program(INTERACTION_GEOMETRY_PROGRAM, args, options);
  }
  std::map<double, double> bundled_table() { return load_cross_section_table(BUNDLED_DATA_FILE); }
};

TEST_F(GeometryProgram, ListGivesTheModelsAnswerForEveryFlangeCrystalAndSegment) {
  const double energies[] = {0.1, 0.662, 1, 1.3325, 5};  // MeV
  std::vector<HitCase> hits;
  std::string list = "# every flange, crystal and segment\n";
  int n = 0;
  for (short flange = 1; flange <= 18; ++flange)
    for (short crystal = 0; crystal <= 3; ++crystal)
      for (short segment = 1; segment <= 4; ++segment) {
        // There are 16 hits per flange and 5 energies, so each flange starts one energy further
        // on: crystal 0, segment 1 gets 0.1 on flange 1 and 0.662 on flange 2. Over the 18 flanges
        // every crystal and segment pair meets all five energies.
        const double energy = energies[n++ % 5];
        hits.push_back({flange, crystal, segment, energy});
        std::ostringstream line;
        // 17 significant digits are enough for any double to be read back unchanged, which
        // ExpectLine's exact energy check needs.
        line.precision(17);
        line << flange << ' ' << crystal << '\t' << segment << ' ' << energy << "\n";
        list += line.str();
      }
  const auto table = bundled_table();
  // The first run leaves out --source-z, so it also pins the default at -39; the second shows that
  // the option changes the answer as the model says.
  const struct {
    std::vector<std::string> args;
    double source_z;
  } runs[] = {{{"--hits", "-", "--table", BUNDLED_DATA_FILE}, -39},
              {{"--hits", "-", "--table", BUNDLED_DATA_FILE, "--source-z", "20"}, 20}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.source_z);
    const auto result = Run(run.args, list);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const auto lines = split_lines(result.out);
    ASSERT_EQ(lines.size(), hits.size() + 1);
    EXPECT_EQ(lines[0], kHeader);
    for (size_t i = 0; i < hits.size(); ++i) {
      const Expected expected = Solve(table, run.source_z, hits[i]);
      // Without this, a hit that fails in both the model and the program would pass with empty
      // angles.
      ASSERT_TRUE(expected.converged) << "line " << i + 1;
      ExpectLine(lines[i + 1], hits[i], expected);
    }
  }
}

TEST_F(GeometryProgram, OneGivenHitPrintsTheModelsTraceAndQuietOnlyTheResultLines) {
  // The arguments name no table, so the program reads this file from its working directory.
  dir.write("CoherentGe.xcom", read_file(BUNDLED_DATA_FILE));
  const HitCase hit{7, 3, 2, 0.3};
  const std::vector<std::string> args = {"--flange",  "7", "--crystal", "3",
                                         "--segment", "2", "--energy",  "0.3"};
  const auto traced = Run(args);
  EXPECT_EQ(traced.exit_status, 0);
  const auto traced_lines = split_lines(traced.out);
  ASSERT_GT(traced_lines.size(), 6u);

  // The same trace as the model prints when it is driven directly.
  std::string model_out;
  {
    // The folder comes first: the model's constructor reads ./CoherentGe.xcom, so the working
    // directory must already be the scratch one. The streams are captured before the model exists,
    // so text printed by its construction counts as part of the trace.
    geometry_testing::ScratchWorkdir workdir(read_file(BUNDLED_DATA_FILE));
    geometry_testing::CapturedStreams streams;
    std::map<unsigned int, double> distances;
    for (unsigned int flange = 1; flange <= 18; ++flange) distances[flange] = 147.0;
    TExogamGeo model(distances, -39.0);
    model.SetGammaInteractionPoint(hit.flange, hit.crystal, hit.segment, hit.energy);
    Vector3D source(0, 0, -39);
    model.newton_raphson(1.5, source, 1e-6, 100);
    model_out = streams.out();
  }
  // Only the start is compared, because the program's own result lines follow the trace.
  EXPECT_EQ(traced.out.substr(0, model_out.size()), model_out);

  const auto quiet = Run([&] {
    auto quiet_args = args;
    quiet_args.push_back("--quiet");
    return quiet_args;
  }());
  EXPECT_EQ(quiet.exit_status, 0);
  const std::vector<std::string> last_five(traced_lines.end() - 5, traced_lines.end());
  EXPECT_EQ(split_lines(quiet.out), last_five);
  std::ostringstream theta;
  theta << "Solution en radians: " << Solve(bundled_table(), -39, hit).angles[0];
  EXPECT_EQ(last_five[0], theta.str());
}

TEST_F(GeometryProgram, EnergiesOutsideTheTableAreWarnedAboutOnceAndSolvedAsBefore) {
  // The bundled table runs from 0.001 to 20 MeV: its edges are inside, 1408
  // (keV taken for MeV) and 0.0005 outside.
  const HitCase hits[] = {
      {12, 0, 1, 1}, {3, 1, 2, 1408}, {5, 2, 3, 0.0005}, {7, 0, 4, 20}, {9, 3, 1, 0.001}};
  const auto list =
      dir.write("hits.txt", "12 0 1 1\n3 1 2 1408\n5 2 3 0.0005\n7 0 4 20\n9 3 1 0.001\n");
  const auto result = Run({"--hits", list.string(), "--table", BUNDLED_DATA_FILE});
  EXPECT_EQ(result.exit_status, 0);
  // Two of the five count, 1408 and 0.0005; the edges 20 and 0.001 do not. The text is compared
  // whole, so a second warning, or one per hit, would fail.
  EXPECT_EQ(result.err,
            "interaction_geometry: warning: 2 hits have energies outside the attenuation "
            "table's 0.001 to 20 (MeV with the bundled table): their depths are extrapolated; "
            "check the energies' unit\n");
  const auto lines = split_lines(result.out);
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 5; ++i)
    ExpectLine(lines[i + 1], hits[i], Solve(bundled_table(), -39, hits[i]));

  struct Single {
    const char* energy;
    const char* err;
  };
  // A lone hit has its own singular wording, and an energy inside the table prints no warning.
  const Single singles[] = {
      {"1408",
       "interaction_geometry: warning: 1 hit has an energy outside the attenuation table's "
       "0.001 to 20 (MeV with the bundled table): its depth is extrapolated; check the "
       "energy's unit\n"},
      {"0.662", ""},
  };
  for (const auto& single : singles) {
    SCOPED_TRACE(single.energy);
    const auto one = Run({"--energy", single.energy, "--table", BUNDLED_DATA_FILE, "--quiet"});
    EXPECT_EQ(one.exit_status, 0);
    EXPECT_EQ(one.err, single.err);
    EXPECT_EQ(split_lines(one.out).size(), 5u);
  }
}

// A table whose coefficient at 1 is 0: an infinite depth, so the solve of an energy 1
// hit fails, while energies 2 and 3 solve.
constexpr const char* kZeroAtOne = "1 0\n2 0.05\n3 0.04\n";

TEST_F(GeometryProgram, FailedSolveGivesConvergedZeroKeepsTheOtherLinesAndExitsOne) {
  const auto table_path = dir.write("zero.txt", kZeroAtOne);
  std::map<double, double> table;
  std::istringstream table_text(kZeroAtOne);
  read_cross_section_lines(table_text, table);
  // The failing hit stands in the middle, so a run that stopped at it would lose the third line.
  const HitCase hits[] = {{12, 0, 1, 2}, {3, 1, 2, 1}, {5, 2, 3, 3}};
  // Makes sure the zero coefficient does make the model fail, or the checks below would prove
  // nothing.
  ASSERT_FALSE(Solve(table, -39, hits[1]).converged);

  const auto list = dir.write("hits.txt", "12 0 1 2\n3 1 2 1\n5 2 3 3\n");
  const auto result = Run({"--hits", list.string(), "--table", table_path.string()});
  // One failure is enough for status 1, although the other two hits solve and all three lines are
  // written.
  EXPECT_EQ(result.exit_status, 1);
  const auto lines = split_lines(result.out);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < 3; ++i) ExpectLine(lines[i + 1], hits[i], Solve(table, -39, hits[i]));
  EXPECT_NE(result.err.find("1 of 3 hits did not converge"), std::string::npos) << result.err;

  const auto single =
      Run({"--flange", "3", "--energy", "1", "--table", table_path.string(), "--quiet"});
  EXPECT_EQ(single.exit_status, 1);
  EXPECT_EQ(single.err, non_convergence_message(100));
  EXPECT_EQ(split_lines(single.out).size(), 5u);
}

TEST_F(GeometryProgram, BadListOrTableNamesTheFileAndLineAndExitsOne) {
  dir.write("CoherentGe.xcom", read_file(BUNDLED_DATA_FILE));
  dir.write("one-line.xcom", "# MeV cm2/g\n1 0.06\n");
  // Comment and blank lines count: the short line is the fourth, though only the second to hold
  // values.
  const auto list = dir.write("hits.txt", "# run 17\n12 0 1 1\n\n3 2 1\n");
  const struct {
    std::vector<std::string> args;
    std::string stdin_text;
    std::string message;
  } cases[] = {
      {{"--hits", list.string()},
       "",
       list.string() + ":4: expected 4 values (flange crystal segment energy), found 3"},
      {{"--hits", "-"}, "12 0 1 1\n12 0 9 1\n", "standard input:2: segment 9 is outside 1 to 4"},
      {{"--hits", "absent.txt"},
       "",
       "absent.txt: cannot open the hit list: No such file or directory"},
      {{"--hits", "-", "--table", "absent.xcom"},
       "12 0 1 1\n",
       "absent.xcom: cannot open the attenuation table: No such file or directory"},
      {{"--flange", "3", "--table", "one-line.xcom"},
       "",
       "one-line.xcom: the attenuation table needs at least two lines of energy and coefficient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = Run(c.args, c.stdin_text);
    EXPECT_EQ(result.exit_status, 1);
    // Standard output stays empty even where the first hit is good, as in the second case: neither
    // the header nor earlier hits may be printed when a later line is refused.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "interaction_geometry: " + c.message + "\n");
  }
}

TEST_F(GeometryProgram, BadOptionExitsTwoWithTheMessageOnStandardError) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--flange", "19"}, "--flange: Value 19 not in range 1 to 18"},
      {{"--energy", "x"}, "--energy: 'x' is not a positive number"},
      {{"--unknown"}, "unknown option '--unknown'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = Run(c.args);
    // Status 2 is for a wrong command line; bad data and failed solves give 1.
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("interaction_geometry: ") + c.message +
                              "\nRun with --help for the options.\n");
  }
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // The directory iterator gives no fixed order; sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(GeometryProgram, OutputFileHoldsTheCsvAndAFailedRunLeavesTheEarlierOneWhole) {
  dir.write("CoherentGe.xcom", read_file(BUNDLED_DATA_FILE));
  std::filesystem::create_directory(dir.path() / "out");
  const auto output = dir.write("out/angles.csv", "earlier results\n");
  const std::string hits = "12 0 1 1\n3 2 4 0.5\n";
  // The reference that the file written at the end must equal byte for byte.
  const auto to_stdout = Run({"--hits", "-"}, hits);
  ASSERT_EQ(to_stdout.exit_status, 0);

  const auto bad = Run({"--hits", "-", "-O", output.string()}, "12 0 1 1\n12 0 1\n");
  EXPECT_EQ(bad.exit_status, 1);
  EXPECT_EQ(read_file(output), "earlier results\n");

  // Files may grow to 100 bytes only: writing the CSV fails part-way (EFBIG).
  std::signal(SIGXFSZ, SIG_IGN);  // inherited by the program, like the limit
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, so an unprivileged process may raise it again. The header
  // alone is 104 characters, so not even the first line fits.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto too_big = Run({"--hits", "-", "-O", output.string()}, hits);
  // The limit holds for the test process as well, so it is lifted right after the run.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(too_big.exit_status, 1);
  EXPECT_NE(too_big.err.find("cannot write the results file '" + output.string() + "'"),
            std::string::npos)
      << too_big.err;
  EXPECT_EQ(read_file(output), "earlier results\n");
  // No half-written file may stay beside the old one.
  EXPECT_EQ(FileNames(dir.path() / "out"), std::vector<std::string>{"angles.csv"});

  const auto written = Run({"--hits", "-", "-O", output.string()}, hits);
  EXPECT_EQ(written.exit_status, 0);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(read_file(output), to_stdout.out);
  EXPECT_EQ(FileNames(dir.path() / "out"), std::vector<std::string>{"angles.csv"});
}

// Started with standard output closed, results meant for it would go nowhere:
// the run fails instead, and -O still gets them.
TEST_F(GeometryProgram, ResultsForAClosedStandardOutputFailTheRun) {
  dir.write("CoherentGe.xcom", read_file(BUNDLED_DATA_FILE));
  dir.write("hits.txt", "12 0 1 1\n");
  RunOptions options;
  options.workdir = dir.path().string();
  options.closed_descriptor = 1;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--hits", "hits.txt"}, {"--flange", "3", "--quiet"}}) {
    SCOPED_TRACE(args.front());
    const auto lost = run_program(INTERACTION_GEOMETRY_PROGRAM, args, options);
    EXPECT_EQ(lost.exit_status, 1);
    EXPECT_EQ(lost.err,
              "interaction_geometry: standard output is closed, and the results are written to "
              "it; give -O FILE with --hits, or run with standard output open\n");
  }
  const auto to_file =
      run_program(INTERACTION_GEOMETRY_PROGRAM, {"--hits", "hits.txt", "-O", "a.csv"}, options);
  EXPECT_EQ(to_file.exit_status, 0) << to_file.err;
  // The fixture's Run leaves standard output open, which gives the text to compare the file with.
  EXPECT_EQ(read_file(dir.path() / "a.csv"), Run({"--hits", "hits.txt"}).out);
}

}  // namespace
