#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// What a finished child process left behind.
struct ProgramResult {
  int exit_status = -1;  // exit code, or -1 when the process was killed
  int signal = 0;        // the signal that ended it, 0 when it exited
  std::string out;       // standard output (with standard error too when merged)
  std::string err;       // standard error, empty when merged
  long peak_rss_kb = 0;  // the child's peak resident memory (getrusage's ru_maxrss)
  // This process's resident memory when it forked the child, which starts as
  // a copy of it: peak_rss_kb is never below it, whatever the program takes.
  long resident_at_fork_kb = 0;
};

struct RunOptions {
  std::string workdir;        // empty: the test's own working directory
  std::string stdin_text;     // written to the child's standard input
  bool merge_stderr = false;  // both streams into `out`, in the order written
  // Run as root, the child becomes the user nobody before it starts, so that
  // file modes apply to it (root reads an unreadable file); no effect otherwise.
  bool unprivileged = false;
  int kill_after_signal = 0;  // send this signal once `kill_after_output` appears in stdout
  std::string kill_after_output;
  // Closed in the child just before it starts (0, 1 or 2: the program starts
  // without that standard stream, as with `<&-`, `>&-` or `2>&-`); -1: none.
  int closed_descriptor = -1;
  // Changes to the child's environment: "NAME=VALUE" sets NAME, "NAME" alone
  // removes it.
  std::vector<std::string> environment;
  // The child's address-space limit (RLIMIT_AS, as `ulimit -v` sets) in bytes;
  // 0: the test's own.
  std::uint64_t address_space_limit = 0;
  // The child's data limit (RLIMIT_DATA, as `ulimit -d` sets: its heap and
  // private mappings, thread stacks included) in bytes; 0: the test's own.
  std::uint64_t data_limit = 0;
};

// Runs `program` with `args` (argv[0] is the program itself) and waits for it.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options = {});

// Starts `program` with `args` (after argv[0], as for run_program), waits until
// `ready()` holds (at most 60 s, looking every 5 ms), sends the process
// `signal_number` and waits for it to end. Returns the signal that ended it, or
// -1 when it exited or could not start.
int signal_when_ready(const std::string& program, const std::vector<std::string>& args,
                      const std::function<bool()>& ready, int signal_number);

// A program's standard error as the tests compare it: whole, in both builds.
// The programs themselves drop the diagnostics an installed ROOT prints of its
// own ("Error in <TFile::Init>: ..."), reporting each problem in their form, so
// a test that finds such a line in the ROOT build finds a fault.
std::string own_messages(const std::string& err);

}  // namespace testing_support
