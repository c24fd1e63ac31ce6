/*
 * Runs the sample generator as a separate process and judges it by its exit status, its messages
 * and the file it leaves behind. Text samples are parsed back into entries and held against the
 * source, flange and photopeak functions; ROOT samples are compared as raw bytes. The refusal
 * tests expect status 2 for settings that cannot be used and status 1 for output that cannot be
 * written, with no file left in either case. Tests that write give each run a place in a temporary
 * folder of their own, so they do not depend on one another.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EnergySource.h"
#include "FlangeDirections.h"
#include "PhotopeakProbability.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::run_program;
using testing_support::TempDir;

// Held without a newline because std::getline strips it; comparisons with raw file text add it
// back.
constexpr char kBranchLine[] = "Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I";
constexpr double kPi = 3.141592653589793;

// One line of a text sample. The fields stand in column order, which the brace initialisation in
// read_sample() relies on. A flange of 0 means that none saw the ray, otherwise flanges count from
// 1.
struct Entry {
  double energy;
  double theta;
  double phi;
  int full_energy;
  int flange;
};

// The whole text has to be one number: "12x" stops at the x and fails the test although 12 was
// read. The failure is not fatal, so the caller still gets a value, T{} if nothing could be
// parsed.
template <typename T>
T parse_value(const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
  return value;
}

// The entries of a text tree with our branch line; a malformed line fails the test.
std::vector<Entry> read_sample(const std::filesystem::path& path) {
  std::istringstream in(read_file(path));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, kBranchLine);
  std::vector<Entry> entries;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string word; fields >> word;) f.push_back(word);
    if (f.size() != 5) {
      ADD_FAILURE() << "line " << entries.size() + 2 << ": " << line;
      break;
    }
    entries.push_back({parse_value<double>(f[0]), parse_value<double>(f[1]),
                       parse_value<double>(f[2]), parse_value<int>(f[3]), parse_value<int>(f[4])});
  }
  return entries;
}

testing_support::ProgramResult generate(const std::vector<std::string>& args) {
  return run_program(GENERATE_SAMPLE, args);
}

TEST(GenerateSample, WritesTheBranchLineThenOneLinePerEntry) {
  TempDir dir;
  for (const char* count : {"0", "1", "1000"}) {
    SCOPED_TRACE(count);
    const auto out = dir.path() / "sample.txt";
    const auto result = generate({"-n", count, "-o", out.string()});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string text = read_file(out);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the branch line and its newline. With a count of 0 that is all the file
    // needs to hold.
    EXPECT_EQ(text.rfind(std::string(kBranchLine) + "\n", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(read_sample(out).size(), std::stoul(count));
  }
}

TEST(GenerateSample, SameSeedGivesIdenticalBytesAndAnotherSeedAnotherSample) {
  TempDir dir;
  // Returns the file's bytes, not parsed entries, so a change of number formatting shows as well.
  // EXPECT is needed here because googletest's ASSERT macros work only in functions returning
  // void.
  const auto sample_for = [&](const std::string& name, const std::string& seed) {
    const auto out = dir.path() / name;
    EXPECT_EQ(generate({"-n", "2000", "-s", seed, "-o", out.string()}).exit_status, 0);
    return read_file(out);
  };
  const std::string first = sample_for("a.txt", "7");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(sample_for("b.txt", "7"), first);
  EXPECT_NE(sample_for("c.txt", "8"), first);
  // Without -s the seed is fixed too.
  const auto out = dir.path() / "default.txt";
  ASSERT_EQ(generate({"-n", "2000", "-o", out.string()}).exit_status, 0);
  EXPECT_EQ(read_file(out), sample_for("one.txt", "1"));
}

TEST(GenerateSample, CrystalsAddTwoBranchesAndKeepTheOtherValues) {
  TempDir dir;
  const auto plain = dir.path() / "plain.txt";
  const auto crystals = dir.path() / "crystals.txt";
  ASSERT_EQ(generate({"-n", "8000", "-s", "5", "-o", plain.string()}).exit_status, 0);
  ASSERT_EQ(generate({"-n", "8000", "-s", "5", "--crystals", "-o", crystals.string()}).exit_status,
            0);
  // Both files are read in step and compared as text, which shows that asking for crystals does
  // not disturb the random draws behind the other five values.
  std::istringstream a(read_file(plain)), b(read_file(crystals));
  std::string line, with;
  std::getline(a, line);
  std::getline(b, with);
  EXPECT_EQ(line, kBranchLine);
  EXPECT_EQ(with, std::string(kBranchLine) + ":Crystal/I:DetID/I");
  std::map<int, int> per_crystal;
  int entries = 0;
  while (std::getline(a, line)) {
    ASSERT_TRUE(std::getline(b, with));
    ++entries;
    // The same five values, then the crystal and the flange from 0.
    ASSERT_EQ(with.substr(0, line.size() + 1), line + " ");
    // Skips the shared values and the blank after them, leaving only the two added columns.
    std::istringstream rest(with.substr(line.size() + 1));
    const int flange = parse_value<int>(line.substr(line.rfind(' ') + 1));
    int crystal = 0, detector = 0;
    ASSERT_TRUE(rest >> crystal >> detector) << with;
    // A ray seen by flange 7 has detector 6, and one seen by none has 0 - 1 = -1.
    EXPECT_EQ(detector, flange - 1) << with;
    if (flange == 0) {
      EXPECT_EQ(crystal, -1) << with;
      continue;
    }
    ASSERT_TRUE(crystal >= 0 && crystal <= 3) << with;
    ++per_crystal[crystal];
  }
  // The longer format must not hold entries beyond those of the plain file.
  EXPECT_FALSE(std::getline(b, with));
  EXPECT_EQ(entries, 8000);
  // About a quarter of the seen rays each (some 1100 of 4300: 5 sigma is 150).
  ASSERT_EQ(per_crystal.size(), 4u);
  int seen = 0;
  for (const auto& [crystal, n] : per_crystal) seen += n;
  // The spread of one crystal's count is sqrt(4300 * 1/4 * 3/4), about 28, which makes five of
  // them some 142.
  for (const auto& [crystal, n] : per_crystal) EXPECT_NEAR(n, seen / 4.0, 150) << crystal;
}

// generate_sample run in `workdir` with SOURCE_DATE_EPOCH and TZ set (through env).
testing_support::ProgramResult generate_dated(const std::filesystem::path& workdir,
                                              const std::string& epoch, const std::string& zone,
                                              const std::vector<std::string>& args) {
  testing_support::RunOptions options;
  options.workdir = workdir.string();
  // The env program sets the variables for the child alone, leaving the test process's own
  // environment as it was. It takes the first word without an equals sign as the command, so the
  // assignments must come before the program.
  std::vector<std::string> env_args = {"SOURCE_DATE_EPOCH=" + epoch, "TZ=" + zone, GENERATE_SAMPLE};
  env_args.insert(env_args.end(), args.begin(), args.end());
  return run_program("/usr/bin/env", env_args, options);
}

TEST(GenerateSample, SourceDateEpochGivesRootSamplesOfOneSeedTheSameBytes) {
  TempDir dir;
  for (const char* folder : {"utc", "tokyo", "seed8"})
    std::filesystem::create_directory(dir.path() / folder);
  // The output name is relative and the same in each run, as ROOT stores a file's name inside it;
  // the folders keep the results apart. Between the first two runs only the folder and the time
  // zone differ. Tokyo is nine hours ahead of UTC, so a date taken in local time would read
  // 07:13:20 on the next day there.
  const std::vector<std::string> args = {"-n", "20000", "-s", "7", "-o", "sample.root"};
  ASSERT_EQ(generate_dated(dir.path() / "utc", "1700000000", "UTC", args).exit_status, 0);
  ASSERT_EQ(generate_dated(dir.path() / "tokyo", "1700000000", "Asia/Tokyo", args).exit_status, 0);
  ASSERT_EQ(generate_dated(dir.path() / "seed8", "1700000000", "UTC",
                           {"-n", "20000", "-s", "8", "-o", "sample.root"})
                .exit_status,
            0);
  const std::string utc = read_file(dir.path() / "utc" / "sample.root");
  // Guards the fixed offsets used below, the furthest of which is byte 100 + 10 + 3 = 113.
  ASSERT_GT(utc.size(), 200u);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a mismatch.
  EXPECT_TRUE(utc == read_file(dir.path() / "tokyo" / "sample.root"))
      << "one seed and one SOURCE_DATE_EPOCH give other bytes";
  // The header's UUID (16 bytes after its 2-byte version, at 47 in a file
  // under 2 GB) comes from the settings: another seed, another UUID.
  const std::string other = read_file(dir.path() / "seed8" / "sample.root");
  EXPECT_NE(other.substr(47, 16), utc.substr(47, 16));
  // The first key (at 100) is dated 1700000000 s = 2023-11-14 22:13:20 UTC, in
  // ROOT's packing: (year-1995)<<26 | month<<22 | day<<17 | hour<<12 | min<<6 | sec.
  const std::uint32_t expected = 28u << 26 | 11u << 22 | 14u << 17 | 22u << 12 | 13u << 6 | 20u;
  // A ROOT key starts with a 4-byte size, a 2-byte version and a 4-byte object length, which puts
  // its date at offset 10. The bytes are big-endian, hence the shift before each one is added; the
  // cast keeps a byte above 127 from being sign-extended over the others.
  std::uint32_t datime = 0;
  for (int i = 0; i < 4; ++i)
    datime =
        datime << 8 | static_cast<unsigned char>(utc.at(100 + 10 + static_cast<std::size_t>(i)));
  EXPECT_EQ(datime, expected);
}

// ROOT's packed date has six bits for the year, so 1995 + 63 = 2058 is the last it can hold, and
// 2808604800 is the first second of 2059 in UTC.
TEST(GenerateSample, MalformedSourceDateEpochIsRefusedAndWritesNothing) {
  TempDir dir;
  // Not a number, empty, negative, not whole, before 1995 or past 2058 (ROOT's dates).
  for (const char* epoch : {"abc", "", "-1", "1.7e9", "1700000000 ", "0", "2808604800"}) {
    SCOPED_TRACE(std::string("'") + epoch + "'");
    const auto result = generate_dated(dir.path(), epoch, "UTC", {"-n", "10", "-o", "s.root"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err.rfind(std::string("generate_sample: SOURCE_DATE_EPOCH '") + epoch +
                                   "' is not a whole number of seconds",
                               0),
              0u)
        << result.err;
    // Each case names the same file, so the accepted run that writes it has to come after the
    // loop.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "s.root"));
  }
  // The last second ROOT can date is taken.
  EXPECT_EQ(
      generate_dated(dir.path(), "2808604799", "UTC", {"-n", "10", "-o", "s.root"}).exit_status, 0);
}

// The seed is fixed, so the statistical checks give the same result on each run of an unchanged
// generator; a change in how it draws its numbers can shift them within or beyond the tolerances.
TEST(GenerateSample, Europium152SampleFollowsTheDetectionModel) {
  TempDir dir;
  const auto out = dir.path() / "eu152.txt";
  ASSERT_EQ(generate({"-n", "20000", "-s", "3", "-o", out.string()}).exit_status, 0);
  const auto entries = read_sample(out);
  ASSERT_EQ(entries.size(), 20000u);

  std::map<double, double> line_share;
  double total_intensity = 0.0;
  for (const auto& line : sample::europium152_lines()) total_intensity += line.intensity_percent;
  for (const auto& line : sample::europium152_lines()) {
    line_share[line.energy_keV] = line.intensity_percent / total_intensity;
  }

  std::map<double, int> per_line;
  std::map<double, int> seen_per_line;
  std::map<double, int> full_per_line;
  int seen = 0;
  for (const auto& e : entries) {
    // The lookup is by exact double, so an energy must be written such that it parses back to the
    // very value in the line table.
    ASSERT_EQ(line_share.count(e.energy), 1u) << e.energy;
    ASSERT_GE(e.theta, 0.0);
    ASSERT_LE(e.theta, kPi);
    ASSERT_GE(e.phi, 0.0);
    ASSERT_LT(e.phi, 2 * kPi);
    ASSERT_TRUE(e.full_energy == 0 || e.full_energy == 1) << e.full_energy;
    ASSERT_TRUE(e.full_energy == 0 || e.flange != 0) << "full energy in no flange";
    // The flange is the one whose cone holds the written direction.
    const sample::Direction ray{std::sin(e.theta) * std::cos(e.phi),
                                std::sin(e.theta) * std::sin(e.phi), std::cos(e.theta)};
    ASSERT_EQ(e.flange, sample::flange_seeing(ray)) << e.theta << ' ' << e.phi;
    ++per_line[e.energy];
    // Only seen rays enter the full-energy ratio, since the photopeak probability applies once a
    // ray has hit a flange.
    if (e.flange != 0) {
      ++seen;
      ++seen_per_line[e.energy];
      full_per_line[e.energy] += e.full_energy;
    }
  }
  // Isotropic rays: 18 cones of 20 degrees cover 18 (1 - cos 20 deg) / 2 of the sphere.
  const double n = static_cast<double>(entries.size());
  // The formula gives about 0.543 and holds because the cones do not overlap. For 20000 rays the
  // spread is about 0.0035, well inside the tolerance.
  EXPECT_NEAR(seen / n, 18 * (1 - std::cos(20 * kPi / 180)) / 2, 0.02);
  for (const auto& [energy, share] : line_share) {
    SCOPED_TRACE(energy);
    EXPECT_NEAR(per_line[energy] / n, share, 0.01);
  }
  for (const double energy : {121.78, 344.28, 1408.01}) {
    SCOPED_TRACE(energy);
    // The cast avoids an integer division, which would turn each ratio below one into 0.
    EXPECT_NEAR(static_cast<double>(full_per_line[energy]) / seen_per_line[energy],
                sample::photopeak_probability(energy), 0.05);
  }
}

TEST(GenerateSample, RangeSpreadsEnergiesOverIt) {
  TempDir dir;
  const auto out = dir.path() / "range.txt";
  const auto result = generate({"-n", "5000", "--range", "100", "200", "-o", out.string()});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  double low = 1e300;
  double high = -1e300;
  for (const auto& e : read_sample(out)) {
    ASSERT_GE(e.energy, 100.0);
    ASSERT_LT(e.energy, 200.0);
    low = std::min(low, e.energy);
    high = std::max(high, e.energy);
  }
  // With 5000 even draws over 100 keV, the chance that none falls in the lowest 1 keV is
  // 0.99^5000, about 1e-22; the same goes for the top.
  EXPECT_LT(low, 101.0);
  EXPECT_GT(high, 199.0);
}

TEST(GenerateSample, BadCommandLineExitsWith2AndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "--output is required"},
      {{"-n", "-5"}, "--entries"},
      {{"-n", "ten"}, "--entries"},
      {{"-n", "1.5"}, "--entries"},
      {{"-n", "99999999999999999999999"}, "--entries"},
      {{"-n"}, "--entries"},
      {{"-s", "-1"}, "--seed"},
      {{"--source", "co60"}, "--source"},
      {{"--range", "100"}, "--range"},
      {{"--range", "200", "100"}, "--range"},
      {{"--range", "-10", "100"}, "--range"},
      {{"--range", "nan", "100"}, "--range"},
      {{"--range", "100", "200", "--source", "eu152"}, "excludes"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"extra"}, "extra"},
  };
  TempDir dir;
  const auto out = dir.path() / "never.txt";
  for (const auto& c : cases) {
    // Every case but the first names an output, which must stay unwritten.
    std::vector<std::string> args = c.args;
    // The output option goes in front so that a case ending in an option without its value stays
    // that way: after a bare "-n", an appended "-o" would stand where the count belongs.
    if (!args.empty()) args.insert(args.begin(), {"-o", out.string()});
    SCOPED_TRACE(testing::PrintToString(args));
    const auto result = generate(args);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(GenerateSample, HelpDescribesTheOptionsAndExitsWith0) {
  const auto result = generate({"--help"});
  EXPECT_EQ(result.exit_status, 0);
  for (const char* option : {"--entries", "--output", "--seed", "--source", "--range"}) {
    // Requested help belongs on standard output, which the refused command lines above must leave
    // empty.
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

TEST(GenerateSample, UncreatableOutputExitsWith1NamingIt) {
  TempDir dir;
  const auto out = dir.path() / "no-such-folder" / "sample.txt";
  const auto result = generate({"-n", "10", "-o", out.string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.err.find("'" + out.string() + "'"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
}

TEST(GenerateSample, FailedWriteExitsWith1AndRemovesThePartialFile) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The device can be opened but refuses each write for lack of space, so the error arises while
  // writing and not on opening.
  const auto full = generate({"-n", "100000", "-o", "/dev/full"});
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_NE(full.err.find("'/dev/full': No space left on device"), std::string::npos) << full.err;
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // not a regular file: left alone

  // A file size limit makes writes to a regular file fail part way.
  TempDir dir;
  const auto out = dir.path() / "partial.txt";
  // The limit of 64 blocks is at most 64 KiB, while 100000 entries of five values need at least 1
  // MB. Going over it raises SIGXFSZ, which would kill the program; the ignored signal stays
  // ignored across exec, so the write fails with an error instead. The exec also makes the status
  // seen here the generator's own. The two arguments after the script become $0 and $1.
  const auto limited = run_program(
      "/bin/sh", {"-c", "ulimit -f 64 && trap '' XFSZ && exec \"$0\" -n 100000 -o \"$1\"",
                  GENERATE_SAMPLE, out.string()});
  EXPECT_EQ(limited.exit_status, 1);
  EXPECT_NE(limited.err.find("cannot write '" + out.string() + "'"), std::string::npos)
      << limited.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
