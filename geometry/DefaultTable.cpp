/*
 * Finds the attenuation table for runs that name none, trying the working folder first and then
 * places derived from the program's own location.
 */
#include "DefaultTable.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

// The installed table, relative to the folder of the installed program
// ("../share/exogam/CoherentGe.xcom"); set by the build from the install folders.
#ifndef EXOGAM_TABLE_FROM_PROGRAM
#define EXOGAM_TABLE_FROM_PROGRAM "../share/exogam/CoherentGe.xcom"
#endif

namespace {

namespace fs = std::filesystem;

// The /proc link gives the program's path whatever the working folder is. With the default macro,
// a program in /usr/bin yields /usr/share/exogam/CoherentGe.xcom, then /usr/bin/CoherentGe.xcom.
std::vector<fs::path> places() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  const fs::path folder = program.parent_path();
  return {(folder / EXOGAM_TABLE_FROM_PROGRAM).lexically_normal(), folder / "CoherentGe.xcom"};
}

bool file_exists(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a dangling link counts as present, as does a failure other
  // than ENOENT.
  return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

}  // namespace

std::string bundled_table() {
  for (const auto& place : places()) {
    std::error_code error;
    if (fs::is_regular_file(place, error)) return place.string();
  }
  return "";
}

std::string bundled_table_places() {
  std::string text;
  for (const auto& place : places()) text += (text.empty() ? "" : ", ") + place.string();
  return text.empty() ? "(the program's own folder is unknown)" : text;
}

std::string default_table() {
  if (file_exists(kWorkingFolderTable)) return kWorkingFolderTable;
  return bundled_table();
}
