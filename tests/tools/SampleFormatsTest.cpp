// The demo's pass gives the same results whether its sample is written as a
// text tree or as a ROOT file with the same seed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace {

using testing_support::read_file;
using testing_support::run_program;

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
    for (const auto& [name, extra] :
         {std::pair<std::string, std::string>{text, ""}, {zlib, ""}, {lz4, "lz4"}}) {
      std::vector<std::string> args = {"-n", "100000", "-s",
                                       seed, "-o",     (dir.path() / name).string()};
      if (!extra.empty()) args.insert(args.end(), {"--compression", extra});
      const auto generated = run_program(GENERATE_SAMPLE, args);
      ASSERT_EQ(generated.exit_status, 0) << generated.err;
    }
    const std::string from_text = results_of(dir, text);
    EXPECT_GT(from_text.size(), 1000u);
    EXPECT_EQ(results_of(dir, zlib), from_text);
    EXPECT_EQ(results_of(dir, lz4), from_text);
  }
}

}  // namespace
