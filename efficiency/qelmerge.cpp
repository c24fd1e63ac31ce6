// qelmerge: adds up the counts of results files written by qelefficiency over
// slices of one chain, and writes the results of the whole chain.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "CommandLineAnswers.h"
#include "ProgramOutcome.h"
#include "ResultsCsv.h"
#include "ResultsMerge.h"
#include "ResultsRootFile.h"
#include "StandardDescriptors.h"

#ifndef QEL_VERSION
// Used when the build does not define QEL_VERSION; --version then prints "qelmerge unknown".
#define QEL_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "qelmerge";

// Leaves by exception as well as by return: main turns whatever parsing, merging or writing throws
// into an exit status.
int run(int argc, char** argv) {
  CLI::App app(
      "Adds, bin by bin, the total and passed counts of results files written by "
      "qelefficiency over slices of one chain, and writes the results of the whole chain: "
      "the same bytes as one qelefficiency run over it. Parts may be CSV or ROOT results "
      "files (told apart by content; ROOT parts only in the build without an installed ROOT). "
      "The files must come from the same efficiency definitions and flanges; nothing is "
      "written when one does not.",
      kProgram);
  std::string output;
  std::vector<std::string> inputs;
  app.add_option("-O,--output", output,
                 "Merged results file: CSV, or ROOT histograms and graphs when FILE ends in .root; "
                 "written once complete")
      ->required()
      ->type_name("FILE");
  // Being required, this leaves at least one path in inputs, which merge_results_files needs for
  // its reference paths[0].
  app.add_option("parts", inputs, "Results files of qelefficiency to add up, in any order")
      ->required()
      ->type_name("FILE");
  app.set_version_flag("--version", std::string(kProgram) + " " + QEL_VERSION);
  command_line::parse(app, command_line::words_of(argc, argv));

  // The whole sum is held in memory before the output is written, so a fault in any part throws
  // from here with the output path still untouched.
  const qel::ResultsTable merged = qel::merge_results_files(inputs);
  // The output's form follows from its name alone, not from the form of the parts: CSV parts
  // merged into a name ending in .root give a ROOT file.
  qel::write_file_atomically(
      output, qel::is_root_file_name(output)
                  ? qel::format_results_root(merged.rows, qel::definitions_of(merged), output)
                  : qel::format_results_csv(merged.rows));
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
    // An Exit brings its own status, which report returns; any other exception handled below is
    // printed under the program's name and gives 1.
    return command_line::report(exit);
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << std::endl;
    return 1;
  }
}
