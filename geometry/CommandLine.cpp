/*
 * Declares the options on a CLI11 app, binds them to the members of one GeometrySettings and lets
 * the parse fill that object. Validators turn away numbers outside the detector's ranges, or not
 * positive or finite, before any settings are returned. The defaults shown in the help are read
 * from the same object, so they follow the initial values in the structs.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <string_view>
#include <vector>

#include "CommandLineAnswers.h"
#include "DefaultTable.h"
#include "NumberText.h"
#include "ProgramOutcome.h"

#ifndef EXOGAM_VERSION
#define EXOGAM_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "interaction_geometry";

// Both ends are accepted: with kFlangeRange, 1 and 18 pass while 0 and 19 are refused.
CLI::Validator in_range(const HitRange& range) {
  return CLI::Range(range.low, range.high);
}

// CLI11 lets nan and inf through its number checks; neither is an energy or a position.
const CLI::Validator kPositive(
    [](const std::string& text) {
      // CLI11 takes an empty string from a validator as acceptance and any other text as the
      // reason for refusal.
      return parse_positive(text) ? std::string() : "'" + text + "' is not a positive number";
    },
    "");
const CLI::Validator kFinite(
    [](const std::string& text) {
      double value = 0;
      return CLI::detail::lexical_cast(text, value) && std::isfinite(value)
                 ? std::string()
                 : "'" + text + "' is not a finite number";
    },
    "");

}  // namespace

GeometrySettings parse_command_line(int argc, const char* const* argv) {
  GeometrySettings s;
  CLI::App app(
      "Works out where a gamma ray interacted in an Exogam germanium crystal (the mean "
      "depth from an attenuation table) and solves for the direction from the source to "
      "that point. Without options: the built-in hit (flange 12, crystal 0, segment 1, "
      "energy 1) with its trace, as ever. With --hits: one CSV line a hit.",
      kProgram);
  app.add_option("--flange", s.hit.flange, "Detector position of the hit")
      ->check(in_range(kFlangeRange))
      ->capture_default_str();
  app.add_option("--crystal", s.hit.crystal, "Crystal of the detector")
      ->check(in_range(kCrystalRange))
      ->capture_default_str();
  app.add_option("--segment", s.hit.segment, "Outer segment that fired")
      ->check(in_range(kSegmentRange))
      ->capture_default_str();
  app.add_option("--energy", s.hit.energy,
                 "Energy of the hit, in the unit of the table's first column (MeV in the "
                 "bundled CoherentGe.xcom); any positive number")
      ->check(kPositive)
      ->capture_default_str()
      ->type_name("E");
  // Looked up on every parse because the help text names the file. The result is not put in
  // s.table, so the caller has to go by table_named.
  const std::string table_read = default_table();
  auto* table =
      app.add_option("--table", s.table,
                     "Attenuation table: lines 'energy coefficient(cm2/g)'; at least two. "
                     "Without --table: ./CoherentGe.xcom in the working folder, else the "
                     "bundled table; here that reads " +
                         (table_read.empty() ? std::string("none (neither is there)") : table_read))
          ->type_name("FILE");
  app.add_option("--source-z", s.source_z, "z of the source point (0, 0, z)")
      ->check(kFinite)
      ->capture_default_str()
      ->type_name("MM");
  app.add_flag("--quiet", s.quiet, "No depth line and no iteration trace: the results only");
  auto* hits = app.add_option("--hits", s.hits,
                              "Hit list ('-': standard input), lines 'flange crystal segment "
                              "energy', '#' comments; writes one CSV line a hit")
                   ->type_name("FILE");
  app.add_option("-O,--output", s.output, "CSV file of --hits, replaced as one step")
      ->type_name("FILE")
      ->needs(hits);
  // get_option throws for a name not yet added, so this loop must come after the four options it
  // names.
  for (const char* single : {"--flange", "--crystal", "--segment", "--energy"})
    hits->excludes(app.get_option(single));
  app.footer(
      "Units: energies (--energy, hit lists) in the unit of the table's first column, MeV for "
      "the bundled table; depths and --source-z in mm; angles in degrees (theta also in "
      "radians).");
  app.set_version_flag("--version", std::string(kProgram) + " " + EXOGAM_VERSION);

  // The options hold references into s, so s takes its values here and count() below means
  // something only afterwards.
  command_line::parse(app, command_line::words_of(argc, argv));
  // Comparing s.table with its default could not tell an explicit "--table ./CoherentGe.xcom" from
  // no option at all; the count can.
  s.table_named = table->count() > 0;
  return s;
}
