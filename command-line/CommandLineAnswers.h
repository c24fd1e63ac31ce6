#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace command_line {

// What a command line asks for before any run: --help (-h) or --version
// anywhere on it answers with exit status 0, whatever else is there, so that a
// user can always ask.
enum class Request { kRun, kHelp, kVersion };
Request early_request(const std::vector<std::string>& args);

// The words of argv after the program's name, in order.
std::vector<std::string> words_of(int argc, const char* const* argv);

// The text of a CLI11 error about `args`. An unknown option is named first,
// with the nearest known option of `app` when one is close:
// "unknown option '--inptu'; did you mean '--input'?".
std::string describe_error(const CLI::App& app, const CLI::ParseError& error,
                           const std::vector<std::string>& args);

// The number of single-character edits that turn `a` into `b`.
std::size_t edit_distance(const std::string& a, const std::string& b);

}  // namespace command_line
