#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// Real ROOT files, written by ROOT and by other writers, with the values an
// independent reader read from them. They are kept outside the project (a
// user's clone has none): tests that read them skip, naming the folder they
// looked for, when it is absent.
namespace testing_support {

inline std::filesystem::path real_root_files() {
  return ROOT_FILES_DIR;
}

inline bool have_real_root_files() {
  return std::filesystem::is_directory(real_root_files());
}

}  // namespace testing_support

// Ends the test as skipped when the real files are absent.
#define SKIP_WITHOUT_REAL_ROOT_FILES()                             \
  do {                                                             \
    if (!testing_support::have_real_root_files())                  \
      GTEST_SKIP() << "real ROOT files not found: no folder "      \
                   << testing_support::real_root_files().string(); \
  } while (false)
