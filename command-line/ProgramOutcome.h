#pragma once

#include <CLI/CLI.hpp>
#include <exception>
#include <string>
#include <vector>

namespace command_line {

// The command line asks the program to stop before it runs: after --help or
// --version (status 0, text for standard output) or on a bad command line
// (status 2, text for standard error).
class Exit : public std::exception {
 public:
  Exit(int exit_status, std::string text) : exit_status_(exit_status), text_(std::move(text)) {}
  int exit_status() const { return exit_status_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int exit_status_;
  std::string text_;
};

// Writes the text of `exit` where its status calls for; returns the status.
int report(const Exit& exit);

// The exit of a bad command line: "<program>: <message>" and a pointer to --help.
Exit bad_command_line(const std::string& program, const std::string& message);

// Parses `words` (the command line after the program's name) with `app`.
// --help (-h) and --version anywhere on it throw Exit with status 0, whatever
// else is there; a bad command line throws bad_command_line(), an unknown
// option named with the nearest known one.
void parse(CLI::App& app, const std::vector<std::string>& words);

}  // namespace command_line
