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

// The corpus of real ROOT files of many writers and versions, each with what an
// independent reader found in it (expected/<name>.json).
inline std::filesystem::path root_corpus() {
  return ROOT_CORPUS_DIR;
}

inline bool have_root_corpus() {
  return std::filesystem::is_directory(root_corpus());
}

}  // namespace testing_support

// Ends the test as skipped when the real files are absent.
#define SKIP_WITHOUT_REAL_ROOT_FILES()                             \
  do {                                                             \
    if (!testing_support::have_real_root_files())                  \
      GTEST_SKIP() << "real ROOT files not found: no folder "      \
                   << testing_support::real_root_files().string(); \
  } while (false)

// Ends the test as skipped when the corpus is absent.
#define SKIP_WITHOUT_ROOT_CORPUS()                             \
  do {                                                         \
    if (!testing_support::have_root_corpus())                  \
      GTEST_SKIP() << "ROOT file corpus not found: no folder " \
                   << testing_support::root_corpus().string(); \
  } while (false)
