#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Compression.h"

namespace sample {

enum class OutputFormat { text, root };

struct GeneratorOptions {
  std::uint64_t entries = 100000;
  std::string output;
  std::uint64_t seed = 1;
  // Uniform energies over [low, high) keV; none: the europium-152 lines.
  std::optional<std::pair<double, double>> range_keV;
  // A ROOT file when the output's name ends in .root (or --format root).
  OutputFormat format = OutputFormat::text;
  std::string tree = "SimulatedTree";
  root_writer::Compression compression;  // ROOT files only; zlib level 1 by default
};

// "text tree" or "ROOT file, zlib level 1" and the like, for the status line.
std::string format_description(const GeneratorOptions& options);

// Either the options of a run, or the exit status to end with at once: 0 after
// --help, 2 after a bad command line (the message is already on standard error).
struct ParsedCommandLine {
  std::optional<GeneratorOptions> options;
  int exit_status = 0;
};

ParsedCommandLine parse_command_line(int argc, char** argv);

}  // namespace sample
