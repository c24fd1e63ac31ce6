#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "EfficiencyRun.h"
#include "ProgramOutcome.h"
#include "StandardDescriptors.h"

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not be taken
  // by a results file.
  if (!command_line::ensure_standard_descriptors()) {
    std::cerr << "qelefficiency: cannot open /dev/null in place of a closed standard stream; "
                 "run it with standard input, output and error open"
              << std::endl;
    return 1;
  }
  // Standard output carries only the banner and the progress line: a reader
  // that goes (| head) must not end the pass before the results are installed.
  // Writes to it then fail quietly; a results file on a closed pipe still
  // fails with EPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return RunEfficiency(argc, argv);
  } catch (const command_line::Exit& exit) {
    return command_line::report(exit);
  } catch (const std::bad_alloc&) {
    std::cerr << "qelefficiency: out of memory; the run needs more memory than the system "
                 "gives it (no results written)"
              << std::endl;
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "qelefficiency: " << error.what() << std::endl;
    return 1;
  }
}
