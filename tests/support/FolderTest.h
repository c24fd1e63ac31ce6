#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempDir.h"

namespace testing_support {

// A test in a scratch folder of its own, where it writes its files and runs
// the built programs.
class FolderTest : public ::testing::Test {
 protected:
  // `program` run with `args`, in the folder.
  ProgramResult run(const std::string& program, const std::vector<std::string>& args) const {
    RunOptions options;
    options.workdir = dir_.path().string();
    return run_program(program, args, options);
  }

  // The content of the folder's file `name`; empty when it cannot be read.
  std::string file(const std::string& name) const { return read_file(dir_.path() / name); }

  // The names in the folder, sorted.
  std::vector<std::string> folder_contents() const { return file_names(dir_.path()); }

  TempDir dir_;
};

}  // namespace testing_support
