#include "ProgramOutcome.h"

#include <iostream>

#include "CommandLineAnswers.h"

namespace command_line {

int report(const Exit& exit) {
  (exit.exit_status() == 0 ? std::cout : std::cerr) << exit.text() << std::flush;
  return exit.exit_status();
}

Exit bad_command_line(const std::string& program, const std::string& message) {
  return Exit(2, program + ": " + message + "\nRun with --help for the options.\n");
}

void parse(CLI::App& app, const std::vector<std::string>& words) {
  // Asked before CLI11 parses, which would report a bad value or a missing
  // required option first.
  switch (early_request(words)) {
    case Request::kHelp:
      throw Exit(0, app.help());
    case Request::kVersion:
      throw Exit(0, app.version() + "\n");
    case Request::kRun:
      break;
  }
  try {
    // CLI11 takes the words last first.
    app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
  } catch (const CLI::CallForHelp&) {
    throw Exit(0, app.help());
  } catch (const CLI::CallForVersion& version) {
    throw Exit(0, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    throw bad_command_line(app.get_name(), describe_error(app, error, words));
  }
}

}  // namespace command_line
