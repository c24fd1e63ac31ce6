#include "MissingTree.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>

#include "FileContents.h"
#include "NearestNames.h"
#include "RemoteUrl.h"
#include "root-format/RecordLayout.h"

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
  const bool large = root_format::is_large_file_version(big_endian(head, 4, 4));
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

#ifdef QEL_READS_TEXT_TREES
// The first line of `head` that is neither empty nor a comment; `number` its number.
std::string_view first_line(std::string_view head, std::size_t& number) {
  number = 0;
  while (!head.empty()) {
    ++number;
    const std::size_t end = std::min(head.find('\n'), head.size());
    std::string_view line = head.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    head.remove_prefix(std::min(end + 1, head.size()));
    if (line.find_first_not_of(" \t") != std::string_view::npos && line[0] != '#') return line;
  }
  return {};
}

// How many numbers `line` holds when it is a row of numbers only, else 0: a
// text tree whose branch description is missing starts with its first row.
std::size_t numbers_in_row(std::string_view line) {
  std::size_t count = 0;
  std::size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string_view::npos) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    const std::string word(line.substr(at, end - at));
    char* stop = nullptr;
    std::strtod(word.c_str(), &stop);
    if (stop != word.c_str() + word.size()) return 0;
    ++count;
    at = end;
  }
  return count;
}

// `line` as a message quotes it: its first 40 bytes.
std::string quoted_line(std::string_view line) {
  constexpr std::size_t kShown = 40;
  if (line.size() <= kShown) return "'" + std::string(line) + "'";
  return "'" + std::string(line.substr(0, kShown)) + "...' (" + std::to_string(line.size()) +
         " bytes)";
}
#endif

}  // namespace

std::string missing_tree_message(const std::string& path, const std::string& tree) {
  const std::string none = path + ": holds no tree '" + tree + "'";
  // A remote input was checked to be a ROOT file before it was counted.
  if (qel_remote::is_remote_url(path))
    return none + "; check the tree's name (-T)" + trees_held(path, tree);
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
           std::to_string(static_cast<const char*>(nul) - head.data() + 1) +
           " is a NUL byte); check that it is the input meant";
#ifdef QEL_READS_TEXT_TREES
  std::size_t number = 0;
  const std::string_view line = first_line(head, number);
  if (const std::size_t numbers = numbers_in_row(line); numbers > 0)
    return none + ": its " +
           (number == 1 ? std::string("first line")
                        : "line " + std::to_string(number) + " (the first that is no comment)") +
           ", " + quoted_line(line) + ", is a row of " + std::to_string(numbers) +
           (numbers == 1 ? " number" : " numbers") +
           ", where a text tree starts with the line describing its branches; add that line "
           "first, such as 'Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I'";
  return none + ": " + not_root +
         ", nor a text tree (its first line is not a branch description such as "
         "'Energy/D:Flange/I'), nor a Geant4 CSV ntuple (its first line is not "
         "'#class tools::wcsv::ntuple'); check that it is the input meant";
#else
  return none + ": " + not_root;
#endif
}

std::string other_trees_hint(const std::string& path, const std::string& tree) {
  if (!starts_as_root_file(path)) return "";
  std::vector<std::string> trees;
  try {
    trees = tree_paths(stored_objects(path));
  } catch (const std::exception&) {
    return "";  // a damaged file: the reader's message says so
  }
  if (trees.empty() || std::find(trees.begin(), trees.end(), tree) != trees.end()) return "";
  return "; check the tree's name (-T); " + nearest_names_hint("it", "tree", tree, trees);
}

}  // namespace qel
