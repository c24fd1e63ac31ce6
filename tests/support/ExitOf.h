#pragma once

#include <gtest/gtest.h>

#include "ProgramOutcome.h"

namespace testing_support {

// The command_line::Exit that `parse()` throws; fails the test when it returns.
template <typename Parse>
command_line::Exit exit_of(Parse&& parse) {
  try {
    parse();
  } catch (const command_line::Exit& exit) {
    return exit;
  }
  ADD_FAILURE() << "the command line was accepted";
  return command_line::Exit(-1, "");
}

}  // namespace testing_support
