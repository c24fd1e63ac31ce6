#include "BadFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <vector>

namespace robustness {

constexpr std::size_t kHugeLineBytes = std::size_t{100} << 20;

const char* describe(BadFile kind) {
  switch (kind) {
    case BadFile::kMissing:
      return "missing";
    case BadFile::kUnreadable:
      return "unreadable";
    case BadFile::kFolder:
      return "a folder";
    case BadFile::kEmpty:
      return "empty";
    case BadFile::kBinary:
      return "binary";
    case BadFile::kHugeLine:
      return "one line of 100 MB";
  }
  return "?";
}

std::filesystem::path make_bad_file(const testing_support::TempDir& dir, const std::string& name,
                                    BadFile kind, const std::string& prefix) {
  const auto path = dir.path() / name;
  std::filesystem::remove_all(path);
  switch (kind) {
    case BadFile::kMissing:
      break;
    case BadFile::kUnreadable:
      dir.write(name, prefix);
      std::filesystem::permissions(path, std::filesystem::perms::none);
      break;
    case BadFile::kFolder:
      std::filesystem::create_directory(path);
      break;
    case BadFile::kEmpty:
      dir.write(name, "");
      break;
    case BadFile::kBinary: {
      std::string bytes;
      for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 37) % 256));
      dir.write(name, bytes);
      break;
    }
    case BadFile::kHugeLine: {
      std::ofstream out(path, std::ios::binary);
      out << prefix;
      const std::string block(1 << 20, '7');
      for (std::size_t written = 0; written < kHugeLineBytes; written += block.size()) out << block;
      out << '\n';
      break;
    }
  }
  return path;
}

bool running_as_root() {
  return geteuid() == 0;
}

std::string folder_listing(const std::filesystem::path& dir) {
  std::string listing;
  for (const auto& name : testing_support::file_names(dir)) listing += name + " ";
  return listing;
}

bool runnable_by_every_user(const std::string& program) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::absolute(program, ec);
  if (ec) return false;
  const auto open_to_others = [](const fs::path& p, fs::perms needed) {
    std::error_code status_error;
    const auto perms = fs::status(p, status_error).permissions();
    return !status_error && (perms & needed) == needed;
  };
  if (!open_to_others(path, fs::perms::others_exec | fs::perms::others_read)) return false;
  for (path = path.parent_path(); !path.empty(); path = path.parent_path()) {
    if (!open_to_others(path, fs::perms::others_exec)) return false;
    if (path == path.root_path()) break;
  }
  return true;
}

void open_to_every_user(const testing_support::TempDir& dir) {
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
}

void expect_error_form(const std::string& message, const std::string& program) {
  // The file: no blank and no colon in it (the fixtures' names have neither),
  // then an optional line number, then the text.
  static const std::regex form("[^ :]+(:[0-9]+)?: [^\n]+\n");
  EXPECT_EQ(message.rfind(program + ": ", 0), 0u) << message;
  EXPECT_TRUE(std::regex_match(message.substr(std::min(message.size(), program.size() + 2)), form))
      << "not 'program: FILE[:LINE]: what is wrong': " << message;
}

}  // namespace robustness
