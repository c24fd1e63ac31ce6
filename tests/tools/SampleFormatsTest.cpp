// The demo's pass gives the same results whether its sample is written as a
// text tree or as a ROOT file with the same seed; a Geant4 CSV ntuple holds
// the same entries at the precision of a default stream, and its per-thread
// files read as one chain.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CsvText.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::run_program;

// Runs the efficiency program on one sample in `dir` and returns the text of its results file. The
// results are named after the whole sample name, so sample-1.txt gives sample-1.txt.csv and
// sample-1.root gives sample-1.root.csv, and the formats do not overwrite each other's results.
std::string results_of(const testing_support::TempDir& dir, const std::string& sample) {
  const std::string csv = (dir.path() / (sample + ".csv")).string();
  const auto run = run_program(
      QELEFFICIENCY_PATH, {"-D", EXAMPLES_DIR "/exogam.txt", "-E", EXAMPLES_DIR "/efficiency.txt",
                           "-I", (dir.path() / sample).string(), "-O", csv});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  return read_file(csv);
}

TEST(SampleFormats, GiveTheDemoTheSameResultsForTheSameSeed) {
  testing_support::TempDir dir;
  for (const char* seed : {"1", "7"}) {
    SCOPED_TRACE(seed);
    const std::string text = std::string("sample-") + seed + ".txt";
    const std::string zlib = std::string("sample-") + seed + ".root";
    const std::string lz4 = std::string("sample-") + seed + "-lz4.root";
    // The first two samples pass no --compression, so the file's ending alone chooses between text
    // and a ROOT file with the default compression. Only the third names an algorithm.
    for (const auto& [name, extra] :
         {std::pair<std::string, std::string>{text, ""}, {zlib, ""}, {lz4, "lz4"}}) {
      std::vector<std::string> args = {"-n", "100000", "-s",
                                       seed, "-o",     (dir.path() / name).string()};
      if (!extra.empty()) args.insert(args.end(), {"--compression", extra});
      const auto generated = run_program(GENERATE_SAMPLE, args);
      ASSERT_EQ(generated.exit_status, 0) << generated.err;
    }
    const std::string from_text = results_of(dir, text);
    // Two empty results would compare equal below, so this makes sure there is something to
    // compare.
    EXPECT_GT(from_text.size(), 1000u);
    EXPECT_EQ(results_of(dir, zlib), from_text);
    EXPECT_EQ(results_of(dir, lz4), from_text);
  }
}

// The lines of `text`.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines expected before the first entry. 44 is the character code of the comma that separates
// the values below, and the columns stand in the order in which the entries are written.
const char* const kCsvHeader[] = {
    "#class tools::wcsv::ntuple", "#title SimulatedTree",   "#separator 44",
    "#vector_separator 59",       "#column double Energy",  "#column double Theta",
    "#column double Phi",         "#column int FullEnergy", "#column int Flange"};

TEST(SampleFormats, Geant4CsvHoldsTheTextTreesEntriesAsADefaultStreamWritesThem) {
  testing_support::TempDir dir;
  const std::string text = (dir.path() / "s.txt").string();
  const std::string csv = (dir.path() / "s.csv").string();
  // Both runs use the same count and seed, so entry i of one file must be entry i of the other;
  // only the format differs.
  for (const auto& args : {std::vector<std::string>{"-n", "2000", "-s", "5", "-o", text},
                           {"-n", "2000", "-s", "5", "--format", "g4csv", "-o", csv}}) {
    const auto generated = run_program(GENERATE_SAMPLE, args);
    ASSERT_EQ(generated.exit_status, 0) << generated.err;
  }
  const auto text_lines = lines_of(read_file(text));
  const auto csv_lines = lines_of(read_file(csv));
  // The text tree has one header line before its 2000 entries, the CSV nine, so the files hold
  // 2001 and 2009 lines.
  ASSERT_EQ(text_lines.size(), 2001u);
  ASSERT_EQ(csv_lines.size(), 2000u + std::size(kCsvHeader));
  for (std::size_t i = 0; i < std::size(kCsvHeader); ++i) EXPECT_EQ(csv_lines[i], kCsvHeader[i]);
  for (std::size_t i = 1; i < text_lines.size(); ++i) {
    std::istringstream values(text_lines[i]);
    double energy, theta, phi;
    int full_energy, flange;
    values >> energy >> theta >> phi >> full_energy >> flange;
    // The values are read back from the text tree and written again with six significant digits,
    // the default of a stream, which is the form the CSV file must have.
    std::ostringstream expected;  // as Geant4's writer does: operator<<, default precision
    expected << energy << ',' << theta << ',' << phi << ',' << full_energy << ',' << flange;
    ASSERT_EQ(csv_lines[std::size(kCsvHeader) + i - 1], expected.str()) << "entry " << i - 1;
  }
}

TEST(SampleFormats, PerThreadCsvFilesReadAsOneChain) {
  testing_support::TempDir dir;
  std::vector<std::string> inputs;
  long long rows = 0, full_energy = 0;  // counted here from the files' lines
  for (const char* thread : {"0", "1"}) {
    const std::string path =
        (dir.path() / ("run_nt_Hits_t" + std::string(thread) + ".csv")).string();
    // The two files differ in length and seed, so reading one of them twice could not give the
    // expected total. Their title is not the name that -T asks for below: a correct count shows
    // that the title need not match.
    const auto generated =
        run_program(GENERATE_SAMPLE, {"-n", thread[0] == '0' ? "3000" : "1700", "-s", thread,
                                      "--format", "g4csv", "--tree", "ignored title", "-o", path});
    ASSERT_EQ(generated.exit_status, 0) << generated.err;
    const auto lines = lines_of(read_file(path));
    for (std::size_t i = std::size(kCsvHeader); i < lines.size(); ++i) {
      const auto fields = testing_support::csv_fields(lines[i]);
      ASSERT_EQ(fields.size(), 5u);
      ++rows;
      // Field 3 is FullEnergy, after Energy, Theta and Phi.
      full_energy += fields[3] == "1" ? 1 : 0;
    }
    // Collected as repeated -I options, in the order of the threads, and used for both the count
    // and the full pass.
    inputs.insert(inputs.end(), {"-I", path});
  }
  // 3000 + 1700; it confirms the count made here before it serves as the reference for the
  // program's own.
  ASSERT_EQ(rows, 4700);
  std::vector<std::string> count = {"--count", "-T", "Hits"};
  count.insert(count.end(), inputs.begin(), inputs.end());
  const auto counted = run_program(QELEFFICIENCY_PATH, count);
  EXPECT_EQ(counted.exit_status, 0) << counted.err;
  EXPECT_EQ(counted.out, "4700\n");

  const std::string results = (dir.path() / "r.csv").string();
  std::vector<std::string> pass = {"-E",   EXAMPLES_DIR "/efficiency.txt", "-T", "Hits", "-O",
                                   results};
  pass.insert(pass.end(), inputs.begin(), inputs.end());
  const auto run = run_program(QELEFFICIENCY_PATH, pass);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  // Each efficiency's bins, underflow to overflow, hold every entry once.
  for (const char* name : {"FullEnergyVsEnergy", "FullEnergyVsTheta"}) {
    SCOPED_TRACE(name);
    long long total = 0, passed = 0;
    for (const auto& f : testing_support::csv_rows(read_file(results))) {
      // A header row is passed over by its name, before its words could reach stoll. Flange rows
      // are left out because the sums are meant for the whole array; fields 4 and 5 are total and
      // passed.
      if (f.size() < 6 || f[0] != name || f[1] != "all") continue;
      total += std::stoll(f[4]);
      passed += std::stoll(f[5]);
    }
    EXPECT_EQ(total, rows);
    EXPECT_EQ(passed, full_energy);
  }
}

}  // namespace
