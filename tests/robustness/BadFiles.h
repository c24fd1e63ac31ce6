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

// Root reads a file whatever its mode: the unreadable case needs a program run
// as another user (RunOptions::unprivileged).
bool running_as_root();

// Whether the user nobody can run `program`: it and every folder above it open
// to other users (a build under /root is not).
bool runnable_by_every_user(const std::string& program);

// Lets a program run as another user work in `dir`: the folder open to every
// user (its files are readable by all but the unreadable one).
void open_to_every_user(const testing_support::TempDir& dir);

// Checks that `message` (a program's standard error) is one line of the form
// docs/guarantees.md documents for every error: "program: FILE[:LINE]: what is wrong".
void expect_error_form(const std::string& message, const std::string& program);

// The names in `dir`, sorted.
std::string folder_listing(const std::filesystem::path& dir);

}  // namespace robustness
