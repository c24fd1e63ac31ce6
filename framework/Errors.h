#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace qel {

// Everything that goes wrong in the framework: a bad file, a bad line, an input
// that cannot be read, a results file that cannot be written. The text says where
// ("exogam.txt:4: flange 19 is outside 1 to 18") so that the caller prints it as is.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The command line asks the program to stop before it runs: after --help or
// --version (status 0, text for standard output) or on a bad command line
// (status 2, text for standard error).
class CommandLineExit : public std::exception {
 public:
  CommandLineExit(int exit_status, std::string text)
      : exit_status_(exit_status), text_(std::move(text)) {}
  int exit_status() const { return exit_status_; }
  const std::string& text() const { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int exit_status_;
  std::string text_;
};

}  // namespace qel
