#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "Compression.h"

namespace sample {

enum class OutputFormat { text, root, rntuple, g4csv };

struct GeneratorOptions {
  std::uint64_t entries = 100000;
  std::string output;
  std::uint64_t seed = 1;
  // Uniform energies over [low, high) keV; none: the europium-152 lines.
  std::optional<std::pair<double, double>> range_keV;
  // A ROOT file when the output's name ends in .root (or --format root); a
  // ROOT file holding an RNTuple rather than a tree only with --format
  // rntuple; a Geant4 CSV ntuple only with --format g4csv.
  OutputFormat format = OutputFormat::text;
  // The full-energy probability of a seen ray, min(1, eps(E)), from a model
  // with its parameters ("loglog:100:-0.105,-0.55"); empty: the built-in
  // power law.
  std::string efficiency_model;
  std::string tree = "SimulatedTree";  // a CSV ntuple's #title
  // --crystals: two more branches, Crystal/I (0 to 3; -1 for an unseen ray)
  // and DetID/I (the flange numbered from 0; -1 for an unseen ray).
  bool crystals = false;
  root_writer::Compression compression;  // ROOT files only; zlib level 1 by default
  // SOURCE_DATE_EPOCH: a ROOT file dated then (UTC), with a UUID from the
  // settings, so that one command always gives the same bytes.
  std::optional<std::time_t> source_date_epoch;
  bool weight = false;  // --weight: a last branch Weight/D (sample_weight)
};

// "text tree", "Geant4 CSV ntuple" or "ROOT file, zlib level 1" and the like,
// for the status line.
std::string format_description(const GeneratorOptions& options);

// The options of a run. --help and --version throw command_line::Exit with
// status 0 (text for standard output), a bad command line with status 2 (text
// for standard error).
GeneratorOptions parse_command_line(int argc, char** argv);

}  // namespace sample
