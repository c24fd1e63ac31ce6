#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace sample {

struct GeneratorOptions {
  std::uint64_t entries = 100000;
  std::string output;
  std::uint64_t seed = 1;
  // Uniform energies over [low, high) keV; none: the europium-152 lines.
  std::optional<std::pair<double, double>> range_keV;
};

// Either the options of a run, or the exit status to end with at once: 0 after
// --help, 2 after a bad command line (the message is already on standard error).
struct ParsedCommandLine {
  std::optional<GeneratorOptions> options;
  int exit_status = 0;
};

ParsedCommandLine parse_command_line(int argc, char** argv);

}  // namespace sample
