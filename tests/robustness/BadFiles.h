#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "TempDir.h"

namespace robustness {

// The ways a file given to a program can be wrong, independent of its format.
enum class BadFile { kMissing, kUnreadable, kFolder, kEmpty, kBinary, kHugeLine };

const char* describe(BadFile kind);
// Names the kind in GoogleTest's messages.
inline void PrintTo(BadFile kind, std::ostream* out) {
  *out << describe(kind);
}

// Puts a bad file of `kind` at `name` in `dir` (nothing for kMissing) and
// returns its path. kHugeLine is `prefix` then one line of 100 MB.
std::filesystem::path make_bad_file(const testing_support::TempDir& dir, const std::string& name,
                                    BadFile kind, const std::string& prefix = "");

// Root reads a file whatever its mode: the unreadable case cannot be made.
bool running_as_root();

// Checks that `message` (a program's standard error) is one line of the form
// README documents for every error: "program: FILE[:LINE]: what is wrong".
void expect_error_form(const std::string& message, const std::string& program);

// The names in `dir`, sorted.
std::string folder_listing(const std::filesystem::path& dir);

}  // namespace robustness
