#pragma once

// The fixture of the qelmerge program's tests: a folder with a detector file
// and two efficiency definitions, where qelefficiency writes the parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FolderTest.h"
#include "TreeFixture.h"

namespace merge_tests {

class QelMergeProgram : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    testing_support::write_varied_settings(dir_);
  }

  // qelefficiency over `inputs` from entry `first`, at most `limit` entries, into `output`;
  // a whole run (0, -1) is given no --first or --limit, so that it writes no slice record.
  void efficiency(const std::vector<std::string>& inputs, const std::string& eff, int first,
                  int limit, const std::string& output) const {
    std::vector<std::string> args = {"-D", "exogam.txt", "-E", eff, "-O", output};
    if (first != 0 || limit != -1)
      args.insert(args.end(), {"-F", std::to_string(first), "-L", std::to_string(limit)});
    for (const auto& input : inputs) args.insert(args.end(), {"-I", input});
    const auto result = run(QELEFFICIENCY_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }
};

}  // namespace merge_tests
