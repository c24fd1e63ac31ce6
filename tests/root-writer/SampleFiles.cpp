/*
 * Builds SampleEntry values by two routes, from text lines and from a ROOT tree, whose results can
 * be compared with SampleEntry's operator==. Both routes report trouble as non-fatal test failures
 * and still return the entries gathered so far.
 */
#include "SampleFiles.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>

#include "ReaderEnd.h"
#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"

namespace root_writer_tests {

namespace {

// The whole word must be used up: "12x" is refused because parsing stops at the x, and "1.5" is
// refused for an int because it stops at the point.
template <typename T>
bool parse(const std::string& word, T& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::vector<SampleEntry> parse_entries(const std::string& text, std::size_t first_line) {
  std::istringstream in(text);
  std::string line;
  std::vector<SampleEntry> entries;
  for (std::size_t n = 0; std::getline(in, line); ++n) {
    // Skipped lines still count in n, so a failure names the line's 1-based place in the whole
    // text.
    if (n < first_line) continue;
    std::istringstream fields(line);
    std::string w[5];
    SampleEntry e{};
    // A blank line fails here too, as no first word can be extracted; words after the fifth are
    // ignored.
    if (!(fields >> w[0] >> w[1] >> w[2] >> w[3] >> w[4]) || !parse(w[0], e.energy) ||
        !parse(w[1], e.theta) || !parse(w[2], e.phi) || !parse(w[3], e.full_energy) ||
        !parse(w[4], e.flange)) {
      ADD_FAILURE() << "line " << n + 1 << ": " << line;
      break;
    }
    entries.push_back(e);
  }
  return entries;
}

std::vector<SampleEntry> read_root_sample(const std::filesystem::path& path,
                                          const std::string& tree) {
  TChain chain(tree.c_str());
  EXPECT_EQ(chain.Add(path.c_str()), 1) << path;
  TTreeReader reader(&chain);
  TTreeReaderValue<Double_t> energy(reader, "Energy");
  TTreeReaderValue<Double_t> theta(reader, "Theta");
  TTreeReaderValue<Double_t> phi(reader, "Phi");
  TTreeReaderValue<Int_t> full_energy(reader, "FullEnergy");
  TTreeReaderValue<Int_t> flange(reader, "Flange");
  std::vector<SampleEntry> entries;
  while (reader.Next()) {
    entries.push_back({*energy.Get(), *theta.Get(), *phi.Get(), *full_energy.Get(), *flange.Get()});
  }
  // The loop ends at the end of the chain, not at an entry it could not read.
  EXPECT_TRUE(testing_support::at_end_of_chain(reader.GetEntryStatus()))
      << path << ": status " << reader.GetEntryStatus();
  return entries;
}

}  // namespace root_writer_tests
