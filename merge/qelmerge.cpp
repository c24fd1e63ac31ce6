// qelmerge: adds up the counts of results files written by qelefficiency over
// slices of one chain, and writes the results of the whole chain.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLineAnswers.h"
#include "MergeRun.h"
#include "ProgramOutcome.h"
#include "StandardDescriptors.h"

#ifndef QEL_VERSION
// Used only when the build defines no QEL_VERSION: --version then gives "qelmerge unknown".
#define QEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "qelmerge";

// Ties each option to a field of one MergeSettings, parses the command line into it and hands it
// to the merge. Failures leave as exceptions for main to turn into an exit status, so 0 means that
// run_merge came back normally.
int run(int argc, char** argv) {
  CLI::App app(
      "Adds, bin by bin, the total and passed counts of results files written by "
      "qelefficiency over slices of one chain, and writes the results of the whole chain: "
      "the same bytes as one qelefficiency run over it. Parts may be CSV or ROOT results "
      "files (told apart by content). "
      "The files must come from the same efficiency definitions and flanges, and, when they "
      "carry slice records (<part>.slice), from one chain whose entries they cover once; "
      "nothing is written when one does not.",
      kProgram);
  // CLI11 keeps references to these fields and writes them during parsing, so the object must
  // exist before the options and outlive the parse.
  qel::MergeSettings settings;
  app.add_option("-O,--output", settings.output,
                 "Merged results file: CSV, or ROOT histograms and graphs when FILE ends in .root; "
                 "written once complete")
      ->required()
      ->type_name("FILE");
  app.add_option("--root-output", settings.root_output,
                 "Also write the merged results as ROOT histograms and graphs to FILE (installed "
                 "with the -O file, or neither)")
      ->type_name("FILE");
  app.add_option("-E,--efficiency", settings.definitions,
                 "The efficiency definitions the parts were counted with: they title the ROOT "
                 "objects as one run does (checked against the parts and their slice records)")
      ->type_name("FILE");
  app.add_flag("--bin-centres", settings.bin_centres,
               "Put the ROOT efficiency graphs' points at the bins' centres instead of at the "
               "mean x of each bin's entries");
  app.add_flag("--allow-incomplete", settings.allow_incomplete,
               "Merge slices that do not cover the chain (one warning names the missing entries; "
               "the merged file gets a slice record of what it holds)");
  // A name without dashes makes this positional: it collects words no option takes, and required()
  // refuses a command line without one.
  app.add_option("parts", settings.parts, "Results files of qelefficiency to add up, in any order")
      ->required()
      ->type_name("FILE");
  // std::string starts the sum because two C strings cannot be added with +.
  app.set_version_flag("--version", std::string(kProgram) + " " + QEL_VERSION);
  // Parsing knows only the options registered by now, so a new one belongs above this call.
  command_line::parse(app, command_line::words_of(argc, argv));

  qel::run_merge(settings, std::cerr, kProgram);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not be taken
  // by a results file.
  if (!command_line::ensure_standard_descriptors()) {
    std::cerr << "qelmerge: cannot open /dev/null in place of a closed standard stream; "
                 "run it with standard input, output and error open"
              << std::endl;
    return 1;
  }
  try {
    return run(argc, argv);
  } catch (const command_line::Exit& exit) {
    // Handlers are tried in order: standing first, this one keeps the status report() gives, even
    // if Exit is also a std::exception.
    return command_line::report(exit);
  } catch (const std::exception& error) {
    // A what() of "a.csv:3: bad count" prints as "qelmerge: a.csv:3: bad count".
    std::cerr << kProgram << ": " << error.what() << std::endl;
    return 1;
  }
}
