/*
 * Turns the command line of the sample generator into a GeneratorOptions value and describes the
 * chosen output format in words. Options are bound to fields or local variables, and checks on a
 * single value run while the line is parsed. What depends on several values, or on whether an
 * option was given, is settled afterwards: the energy range, the output format and the
 * compression. Refusals carry a message that says what was expected.
 */
#include "GeneratorOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <sstream>

#include "CommandLineAnswers.h"
#include "EfficiencyModel.h"
#include "ProgramOutcome.h"
#include "ReproducibleFile.h"

#ifndef EXOGAM_VERSION
#define EXOGAM_VERSION "unknown"
#endif

namespace sample {
namespace {

// Counts and seeds: a whole number that fits in 64 bits, so that "-5" or a
// too long number is refused rather than wrapped or clamped to a huge value.
const CLI::Validator kWholeNumber(
    [](std::string& text) -> std::string {
      std::uint64_t value = 0;
      const char* end = text.data() + text.size();
      // Parsing as unsigned accepts neither a sign nor leading blanks, so "-5" fails at its first
      // character. "12x" stops before the end, and 18446744073709551616, one too many for 64 bits,
      // gives a range error. Each of these leads to the message below.
      const auto [stop, error] = std::from_chars(text.data(), end, value);
      if (text.empty() || error != std::errc() || stop != end) {
        return "expected a whole number from 0 to 18446744073709551615, got '" + text + "'";
      }
      return {};
    },
    "");

void check_range(const std::pair<double, double>& range) {
  const auto [low, high] = range;
  // Infinity and NaN are refused by isfinite before the comparisons. Equal ends are refused too,
  // because [LOW, HIGH) would hold no energy.
  if (!std::isfinite(low) || !std::isfinite(high) || low < 0.0 || !(low < high)) {
    std::ostringstream got;
    got << low << ' ' << high;
    throw command_line::bad_command_line(
        "generate_sample",
        "--range: LOW and HIGH must be finite keV values with 0 <= LOW < HIGH, got " + got.str());
  }
}

bool ends_with(const std::string& text, const std::string& end) {
  // The length is compared first; otherwise the subtraction would wrap around for a text shorter
  // than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Text and CSV return before the compression is looked at, since it applies only to ROOT files. An
// enabled compression adds its algorithm and level, as in "ROOT file, zlib level 1" if the
// algorithm's name is given in that form.
std::string format_description(const GeneratorOptions& options) {
  if (options.format == OutputFormat::text) return "text tree";
  if (options.format == OutputFormat::g4csv) return "Geant4 CSV ntuple";
  const auto& c = options.compression;
  const std::string file =
      options.format == OutputFormat::rntuple ? "ROOT file of an RNTuple" : "ROOT file";
  if (!c.enabled()) return file + ", uncompressed";
  return file + ", " + root_writer::algorithm_name(c.algorithm) + " level " +
         std::to_string(c.level);
}

GeneratorOptions parse_command_line(int argc, char** argv) {
  GeneratorOptions options;
  std::string source = "eu152";
  std::string format;
  std::string compression = "zlib";
  int level = 1;
  // An empty range that check_range would refuse; it is looked at only when --range is given.
  std::pair<double, double> range{0.0, 0.0};

  CLI::App app{
      "Writes a simulated Exogam sample as a ROOT file, a ROOT text tree or a Geant4 CSV "
      "ntuple (Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I): isotropic gamma rays from the "
      "array's "
      "centre, seen by the flange whose 20-degree cone they cross, full energy with an "
      "energy-dependent probability.",
      "generate_sample"};
  app.add_option("-n,--entries", options.entries, "Number of entries to write")
      ->check(kWholeNumber)
      ->capture_default_str();
  app.add_option("-o,--output", options.output,
                 "File to write (replaced if it exists): a ROOT file if its name ends in .root, "
                 "else a text tree")
      ->required();
  app.add_option("--format", format, "Output format, whatever the file's name")
      ->check(CLI::IsMember({"text", "root", "rntuple", "g4csv"}));
  app.add_option("--tree", options.tree,
                 "Name of the tree in a ROOT file; the #title of a Geant4 CSV ntuple")
      ->check([](const std::string& name) {
        if (name.empty()) return std::string("the tree needs a name");
        // A CSV ntuple's header holds it on a line of its own.
        if (name.find_first_of("\n\r") != std::string::npos)
          return std::string("the tree's name must be one line");
        return std::string();
      })
      ->capture_default_str();
  app.add_option("--compression", compression, "Compression of a ROOT file's records")
      ->check(CLI::IsMember({"zlib", "lzma", "lz4", "zstd", "none"}))
      ->capture_default_str();
  app.add_option("--level", level, "Compression level, 0 (stored raw) to 9")
      ->check(CLI::Range(0, 9))
      ->capture_default_str();
  app.add_option("-s,--seed", options.seed, "Seed of the random sequence; a seed gives one sample")
      ->check(kWholeNumber)
      ->capture_default_str();
  auto* source_option =
      app.add_option("--source", source, "Calibration source whose lines give the energies")
          ->check(CLI::IsMember({"eu152"}))
          ->capture_default_str();
  app.add_option("--range", range, "Uniform energies in [LOW, HIGH) keV instead of a source")
      ->type_name("LOW HIGH")
      ->excludes(source_option);
  app.add_flag("--crystals", options.crystals,
               "Also write Crystal/I (the crystal, 0 to 3, of the flange that saw the ray; -1 for "
               "none) and DetID/I (that flange numbered from 0; -1 for none), drawn after the "
               "other values so that they are the same");
  app.add_option("--efficiency-model", options.efficiency_model,
                 "Full-energy probability of a seen ray, min(1, eps(E)), E in keV: "
                 "loglog:X0:a0,a1,... (ln eps = sum a_k ln(E/X0)^k) or radware:A,B,C,D,E,F,G "
                 "(qelfit's forms; default: min(1, 0.9 (E/100)^-0.55))")
      ->type_name("MODEL")
      ->check([](const std::string& text) {
        // The parsed curve is dropped here and only the text is kept in the options. A validator
        // reports failure by returning a non-empty string, so the exception's message becomes the
        // error shown for this option.
        try {
          fit::parse_model_curve(text);
        } catch (const std::exception& error) {
          return std::string(error.what());
        }
        return std::string();
      });
  app.add_flag("--weight", options.weight,
               "Add a last branch Weight/D, an angular-correlation weight of each entry");
  app.footer("Units: Energy (and --range) in keV; Theta and Phi in radians.");
  app.set_version_flag("--version", std::string("generate_sample ") + EXOGAM_VERSION);

  // The bound variables receive their values here, so the decisions below must come after it.
  command_line::parse(app, command_line::words_of(argc, argv));
  // The count tells a given range from the 0 0 start value. The check waits until now because it
  // compares two values, while an option's validator sees them one at a time.
  if (app.count("--range") > 0) {
    check_range(range);
    options.range_keV = range;
  }
  if (format == "g4csv") {
    options.format = OutputFormat::g4csv;
  } else if (format == "rntuple") {
    options.format = OutputFormat::rntuple;
  } else {
    // An explicit --format wins over the file's name: "--format text -o a.root" writes text.
    // Without it, a.root becomes a ROOT file and any other ending a text tree.
    options.format = format == "root" || (format.empty() && ends_with(options.output, ".root"))
                         ? OutputFormat::root
                         : OutputFormat::text;
  }
  // The membership check on --compression leaves only five names here, and algorithm_named has to
  // know each of them, as its result is dereferenced at once.
  options.compression = {*root_writer::algorithm_named(compression), level};
  options.source_date_epoch = source_date_epoch();
  return options;
}

}  // namespace sample
