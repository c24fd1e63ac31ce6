#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace root_writer_tests {

// One entry of generate_sample's tree.
struct SampleEntry {
  double energy;
  double theta;
  double phi;
  int full_energy;
  int flange;
  bool operator==(const SampleEntry& o) const {
    return energy == o.energy && theta == o.theta && phi == o.phi && full_energy == o.full_energy &&
           flange == o.flange;
  }
};

// The entries of lines of five blank-separated values (a text tree's rows, or
// what the jsroot script prints), from line `first_line` (0-based) on. A
// malformed line fails the test.
std::vector<SampleEntry> parse_entries(const std::string& text, std::size_t first_line);

// The entries of tree `tree` of a ROOT file, read through TChain/TTreeReader.
std::vector<SampleEntry> read_root_sample(const std::filesystem::path& path,
                                          const std::string& tree = "SimulatedTree");

}  // namespace root_writer_tests
