#include "MissingTree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>

#include "FileContents.h"
#include "NearestNames.h"

namespace qel {

namespace {

// A big-endian number of `size` bytes at `at`, as a ROOT file header stores it.
std::uint64_t big_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Why a file that starts with "root" holds no tree, when its header tells.
std::string root_header_problem(std::string_view head, std::uint64_t size) {
  // fVersion at 4, fBEGIN at 8, then fEND: 4 bytes, or 8 in a large file.
  constexpr std::size_t kSmall = 16;
  if (head.size() < kSmall)
    return "it ends inside its ROOT file header, after " + std::to_string(size) +
           " bytes: the file is damaged (cut short?)";
  const bool large = big_endian(head, 4, 4) >= 1000000;
  if (large && head.size() < kSmall + 4)
    return "it ends inside its ROOT file header, after " + std::to_string(size) +
           " bytes: the file is damaged (cut short?)";
  const std::uint64_t end = big_endian(head, 12, large ? 8 : 4);
  if (end > size)
    return "its ROOT file header says that it ends at byte " + std::to_string(end) +
           ", but it has " + std::to_string(size) + " bytes: the file is damaged (cut short?)";
  return "";
}

// "; it holds 'HitStrips', 'GeneratedTracks'": the trees the whole ROOT file
// `path` holds nearest to `tree`; when it holds none, the other objects it
// holds, so that an RNTuple or a file of histograms says what it is.
std::string trees_held(const std::string& path, const std::string& tree) {
  std::vector<StoredObject> objects;
  try {
    objects = stored_objects(path);
  } catch (const std::exception&) {
    return "";  // a file that cannot be listed gets its own message when it is read
  }
  const auto trees = tree_paths(objects);
  if (!trees.empty()) return "; " + nearest_names_hint("it", "tree", tree, trees);
  if (objects.empty()) return "; it holds no tree, nor any other object";
  std::string others;
  for (std::size_t i = 0; i < objects.size() && i < 3; ++i)
    others += (i == 0 ? "" : ", ") + objects[i].class_name + " '" + objects[i].path + "'";
  if (objects.size() > 3) others += ", ...";
  return "; it holds no tree, only " + others;
}

}  // namespace

std::string missing_tree_message(const std::string& path, const std::string& tree) {
  const std::string none = path + ": holds no tree '" + tree + "'";
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  if (!in.eof() && !in) return none + "; check the tree's name (-T)";  // unreadable: said elsewhere
  in.clear();
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  if (size == 0)
    return path +
           ": the file is empty (0 bytes): it holds no tree; check that it is the "
           "input meant and that it was written whole";
  if (head.compare(0, 4, "root") == 0) {
    const std::string problem = root_header_problem(head, size);
    if (!problem.empty()) return none + ": " + problem;
    return none + "; check the tree's name (-T)" + trees_held(path, tree);
  }
  const std::string not_root = "it is not a ROOT file (it does not start with 'root')";
  if (const void* nul = std::memchr(head.data(), '\0', head.size()))
    return none + ": " + not_root + ", nor text (byte " +
           std::to_string(static_cast<const char*>(nul) - head.data() + 1) + " is a NUL byte)";
#ifdef QEL_READS_TEXT_TREES
  return none + ": " + not_root +
         ", nor a text tree (its first line is not a branch description such as "
         "'Energy/D:Flange/I'), nor a Geant4 CSV ntuple (its first line is not "
         "'#class tools::wcsv::ntuple')";
#else
  return none + ": " + not_root;
#endif
}

}  // namespace qel
