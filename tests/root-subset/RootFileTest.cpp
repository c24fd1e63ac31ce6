/*
 * Checks the ROOT file reader from the header up: header fields, keys, subdirectories, long names,
 * and the refusal of files it cannot make sense of. Tests on the sample files start with the skip
 * macro; the others write their input into a temporary folder. Unusual layouts are made by loading
 * a file into Bytes, following its own pointers to the wanted field, overwriting it and saving
 * under a new name, which a TChain then opens. The field offsets used are those of files with
 * 4-byte pointers, so a fixture with wider pointers would need others.
 */
#include "root-io/records/RootFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RealFiles.h"
#include "TChain.h"
#include "TempDir.h"
#include "TreeFixture.h"
#include "qel_root_subset/RootTreeModel.h"
#include "root-io/bytes/RootFileError.h"

namespace {

using qel_root_subset::RootFile;
using qel_root_subset::RootFileError;

// Needs the folder of real files, so tests call it after SKIP_WITHOUT_REAL_ROOT_FILES().
std::string sample(const std::string& name) {
  return std::string(ROOT_FILES_DIR) + "/" + name;
}

// ROOT writes its version with two digits each for minor and patch, so 6.20/04 is 62004. The
// compression setting is 100 times the algorithm plus the level: 404 is LZ4 at level 4, and 100
// has level 0, which means uncompressed.
struct HeaderCase {
  const char* file;
  std::int32_t version;
  std::uint64_t begin;
  std::int32_t compress;
};

TEST(RootFile, ReadsTheHeaderOfEveryWriter) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  // Versions and compression settings as the files' writers recorded them.
  const HeaderCase cases[] = {
      {"uproot-sample-6.20.04-uncompressed.root", 62004, 100, 100},
      {"uproot-sample-6.20.04-zlib.root", 62004, 100, 104},
      {"uproot-sample-6.20.04-lz4.root", 62004, 100, 404},
      {"uproot-sample-6.20.04-lzma.root", 62004, 100, 204},
      {"uproot-HZZ-zlib.root", 61005, 100, 104},
      {"uproot-HZZ-zstd.root", 61901, 100, 505},
      {"uproot-small-flat-tree.root", 60806, 100, 1},
      {"uproot-from-geant4.root", 40000, 64, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const RootFile file(sample(c.file));
    EXPECT_EQ(file.header().version, c.version);
    EXPECT_EQ(file.header().begin, c.begin);
    EXPECT_EQ(file.header().compress, c.compress);
    // Ties the recorded end to the real size on disk; a sample with bytes after its end could not
    // be listed here.
    EXPECT_EQ(file.header().end, file.bytes()->size());
  }
}

struct KeyCase {
  const char* file;
  const char* name;
  const char* class_name;
};

TEST(RootFile, FindsKeysOfTheTopDirectoryByName) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const KeyCase cases[] = {
      {"uproot-sample-6.20.04-lzma.root", "sample", "TTree"},
      {"uproot-HZZ-zstd.root", "events", "TTree"},
      {"uproot-from-geant4.root", "HitStrips", "TTree"},
      {"uproot-from-geant4.root", "Details", "TTree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RootFile file(sample(c.file));
    const auto key = file.find_key(c.name);
    // Must be the fatal form, because the lines below dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->class_name, c.class_name);
    EXPECT_EQ(key->name, c.name);
    // The key list's copy leads to a record that says it is there.
    EXPECT_EQ(file.read_record(key->seek_key, "the tree", key->nbytes).key.seek_key, key->seek_key);
  }
  // An absent name gives an empty optional, not an exception.
  const RootFile file(sample("uproot-HZZ-zlib.root"));
  EXPECT_FALSE(file.find_key("nosuch").has_value());
}

TEST(RootFile, RefusesAFileThatIsNotOne) {
  testing_support::TempDir dir;
  const auto text = dir.write("text.root", "x/D\n1\n");
  try {
    RootFile file(text.string());
    // Reached only if the constructor did not throw; without it an accepted text file would pass
    // unnoticed.
    FAIL() << "opened a text file as a ROOT file";
  } catch (const RootFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              text.string() + ": not a ROOT file (it does not begin with 'root')");
  }
}

// Big-endian editing of a copy of a real file.
class Bytes {
 public:
  // Binary mode keeps line ends as they are. A file that cannot be opened leaves data_ empty, and
  // get and put check no range, so callers must stay below size().
  explicit Bytes(const std::string& path)
      : data_(std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf()), {}) {}
  std::uint64_t get(std::size_t at, int n) const {
    std::uint64_t v = 0;
    // The cast stops a byte above 127 from being sign-extended over the higher bits: bytes 01 F4
    // give 1 << 8 | 244 = 500.
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<std::uint8_t>(data_[at + i]);
    return v;
  }
  void put(std::size_t at, int n, std::uint64_t v) {
    // Fills from the last byte backwards, so bits that do not fit in n bytes are dropped: 500 in
    // two bytes is stored as 01 F4.
    for (int i = n - 1; i >= 0; --i, v >>= 8) data_[at + i] = static_cast<char>(v & 0xFF);
  }
  std::size_t size() const { return data_.size(); }
  void append(const std::string& bytes) { data_ += bytes; }
  std::string slice(std::size_t at, std::size_t n) const { return data_.substr(at, n); }
  void save(const std::string& path) const { std::ofstream(path, std::ios::binary) << data_; }

 private:
  std::string data_;
};

// Same encoding as Bytes::put, but as a string, for records that are assembled before they are
// appended.
std::string big(int n, std::uint64_t v) {
  std::string out(static_cast<std::size_t>(n), '\0');
  for (int i = n - 1; i >= 0; --i, v >>= 8)
    out[static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
  return out;
}

// ROOT's short string form, a length byte and then the text. It suits texts below 255 bytes only,
// since 255 announces a four-byte length.
std::string tstring(const std::string& s) {
  return std::string(1, static_cast<char>(s.size())) + s;
}

// A small key header (version 4, 4-byte pointers) followed by nothing.
std::string key_header(std::int32_t object_length, std::int16_t cycle, std::uint32_t seek_key,
                       std::uint32_t seek_dir, const std::string& class_name,
                       const std::string& name) {
  const std::string strings = tstring(class_name) + tstring(name) + tstring("");
  // The fixed fields take 4+2+4+4+2+2+4+4 = 26 bytes. With class "TDirectory", name "sub" and an
  // empty title the strings take 11+4+1 = 16, so the key has 42 bytes, and a record with a 60-byte
  // object has 102.
  const auto key_length = static_cast<std::int16_t>(26 + strings.size());
  return big(4, static_cast<std::uint32_t>(key_length + object_length)) + big(2, 4) +
         big(4, static_cast<std::uint32_t>(object_length)) + big(4, 0) + big(2, key_length) +
         big(2, static_cast<std::uint16_t>(cycle)) + big(4, seek_key) + big(4, seek_dir) + strings;
}

// The uncompressed sample file with a subdirectory "sub" appended, which holds
// the file's tree as "sample;1" and, listed after it, a copy as "sample;2" that
// claims 20 of its 30 entries.
std::string file_with_subdirectory(const testing_support::TempDir& dir) {
  // The sample has to be an uncompressed one, because fEntries is read and overwritten directly in
  // the tree's record.
  Bytes f(sample("uproot-sample-6.20.04-uncompressed.root"));
  const std::size_t begin = f.get(8, 4);
  // Each step follows a pointer: the file header leads to the top directory's data, whose field at
  // 26 leads to the keys record. Behind that record's key (length at 14) come a 4-byte count and
  // the first listed key, whose field at 18 leads to the tree.
  const std::size_t directory = begin + f.get(28, 4);
  const std::size_t keys = f.get(directory + 26, 4);
  const std::size_t keys_key_length = f.get(keys + 14, 2);
  const std::size_t first_key = keys + keys_key_length + 4;
  const std::size_t tree = f.get(first_key + 18, 4);
  const std::size_t tree_key_length = f.get(tree + 14, 2);
  const std::size_t tree_bytes = f.get(tree, 4);
  // fEntries follows TNamed and the three attribute bases of the tree.
  const std::size_t entries_at = tree_key_length + 66;
  // Guards the fixed offset 66: if the known 30 entries are not found there, the layout is another
  // one, and the empty path stops the calling test before anything is patched.
  if (f.get(tree + entries_at, 8) != 30) return "";

  // The new records go to the end in the order sub, tree copy, keys of sub, new top keys. Each
  // place is the previous one plus its size, and the keys store these places, so the append calls
  // below must keep this order.
  const std::size_t sub = f.size();
  const std::string sub_key = key_header(60, 1, static_cast<std::uint32_t>(sub),
                                         static_cast<std::uint32_t>(begin), "TDirectory", "sub");
  const std::size_t copy = sub + sub_key.size() + 60;
  const std::size_t sub_keys = copy + tree_bytes;
  const std::string tree_key = f.slice(tree, tree_key_length);
  std::string second = tree_key;
  // Cycle, own place and directory sit at 16, 18 and 22 of a key. The first listed key still leads
  // to the original tree of 30 entries, this one to the copy.
  second.replace(16, 2, big(2, 2));
  second.replace(18, 4, big(4, copy));
  second.replace(22, 4, big(4, sub));
  std::string list_body = big(4, 2) + tree_key + second;
  const std::string sub_keys_record =
      key_header(static_cast<std::int32_t>(list_body.size()), 1,
                 static_cast<std::uint32_t>(sub_keys), static_cast<std::uint32_t>(sub),
                 "TDirectory", "sub") +
      list_body;
  const std::size_t top_keys = sub_keys + sub_keys_record.size();
  // Relies on the listed key being as long as the key in the tree's own record. The new top list
  // repeats it and adds sub, hence the count of 2.
  const std::string old_list = f.slice(first_key, tree_key_length);
  std::string top_body = big(4, 2) + old_list + sub_key;
  const std::string top_keys_record =
      key_header(static_cast<std::int32_t>(top_body.size()), 1,
                 static_cast<std::uint32_t>(top_keys), static_cast<std::uint32_t>(begin), "TFile",
                 "top") +
      top_body;

  std::string sub_record = sub_key;
  // These fields add up to 2 + 7*4 + 2 + 16 + 12 = 60 bytes, the length given to key_header and
  // added when placing the copy; all three must change together.
  sub_record += big(2, 5) + big(4, 0) + big(4, 0) + big(4, sub_keys_record.size()) +
                big(4, sub_key.size()) + big(4, sub) + big(4, begin) + big(4, sub_keys) +
                big(2, 1) + std::string(16, '\0') + std::string(12, '\0');
  std::string tree_copy = f.slice(tree, tree_bytes);
  f.append(sub_record);
  f.append(tree_copy);
  // The copied bytes still carry the original's place, directory and entry count. The lower count
  // is what lets the test tell the two cycles apart.
  f.put(copy + 18, 4, copy);
  f.put(copy + 22, 4, sub);
  f.put(copy + entries_at, 8, 20);
  f.append(sub_keys_record);
  f.append(top_keys_record);
  // Size and place of the list must change together, as the directory's length is the one the
  // reader uses.
  f.put(directory + 10, 4, top_keys_record.size());
  f.put(directory + 26, 4, top_keys);
  // Comes after the last append, so that the recorded end covers all new records.
  f.put(12, 4, f.size());
  const std::string path = (dir.path() / "with-subdirectory.root").string();
  f.save(path);
  return path;
}

TEST(RootFile, FindsATreeInASubdirectoryByItsHighestCycle) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  testing_support::TempDir dir;
  const std::string path = file_with_subdirectory(dir);
  ASSERT_FALSE(path.empty()) << "the sample file's tree is not where the fixture expects it";

  TChain in_sub("sub/sample");
  EXPECT_EQ(in_sub.Add(path.c_str(), 0), 1);
  // Cycle 1 leads to the tree of 30 entries, so 20 shows that cycle 2 was taken.
  EXPECT_EQ(in_sub.GetEntries(), 20);
  TChain on_top("sample");
  EXPECT_EQ(on_top.Add(path.c_str(), 0), 1);
  EXPECT_EQ(on_top.GetEntries(), 30);
  // A name missing from a real directory just adds nothing, whereas a path that passes through a
  // tree throws, as checked below.
  TChain missing("sub/nosuch");
  EXPECT_EQ(missing.Add(path.c_str(), 0), 0);

  TChain through_a_tree("sample/sample");
  try {
    through_a_tree.Add(path.c_str(), 0);
    FAIL() << "went into a tree as into a directory";
  } catch (const RootFileError& e) {
    EXPECT_EQ(std::string(e.what()), path + ": 'sample' is a TTree, not a directory");
  }
}

// A tree name of 2000 bytes: the tree's key holds it as its name and title
// (4 kB of header), and every basket's key as its title.
TEST(RootFile, ReadsATreeWhoseKeyIsLongerThanAKilobyte) {
  testing_support::TempDir dir;
  testing_support::TreeFixtureOptions options;
  // Too long for the one-byte length of a short ROOT string, so the longer string form is covered
  // too.
  options.tree = "T" + std::string(1999, 'n');
  const auto path = testing_support::write_tree(dir, "long.root",
                                                "Energy/D:Flange/I\n1.5 3\n2.5 7\n4 7\n", options);
  // QEL_FUZZ_SEEDS=FOLDER keeps it there as a seed of the ROOT-file fuzz target.
  if (const char* seeds = std::getenv("QEL_FUZZ_SEEDS"))
    std::filesystem::copy_file(path, std::filesystem::path(seeds) / "long-keys.root",
                               std::filesystem::copy_options::overwrite_existing);
  const RootFile file(path.string());
  const auto model = qel_root_subset::read_tree_model(file, options.tree);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->tree.entries, 3);
  TChain chain(options.tree.c_str());
  ASSERT_EQ(chain.Add(path.c_str(), 0), 1);
  EXPECT_EQ(chain.GetEntries(), 3);
}

// Keys lists as some writers leave them, on a tree of our own writer: ROOT
// reads past each of these, and so must the reader.
struct KeysListCase {
  // The patch gets the places of the keys record and of the first key listed in it, and changes
  // the copy in memory.
  const char* what;
  void (*patch)(Bytes& f, std::size_t keys, std::size_t first_key);
};

const KeysListCase kKeysListCases[] = {
    // The list's own header keeps a length of its key and count only, and
    // no place: the directory's length is the one read.
    {"a keys-list header never filled in",
     [](Bytes& f, std::size_t keys, std::size_t) {
       f.put(keys, 4, f.get(keys + 14, 2) + 4);
       f.put(keys + 18, 4, 0);
     }},
    // An entry that copies its record's header length, shorter than its own
    // header (ROOT 5 lists a TDirectory record as TDirectoryFile).
    {"an entry with its record's shorter header length",
     [](Bytes& f, std::size_t, std::size_t first_key) {
       f.put(first_key + 14, 2, f.get(first_key + 14, 2) - 4);
     }},
};

TEST(RootFile, ReadsKeysListsAsOtherWritersLeaveThem) {
  testing_support::TempDir dir;
  const auto written =
      testing_support::write_tree(dir, "t.root", "Energy/D:Flange/I\n1.5 3\n2.5 7\n4 7\n");
  for (const auto& c : kKeysListCases) {
    SCOPED_TRACE(c.what);
    // Loaded afresh for each case, so that one patch does not carry over into the next.
    Bytes f(written.string());
    const std::size_t begin = f.get(8, 4);
    const std::size_t directory = begin + f.get(28, 4);
    const std::size_t keys = f.get(directory + 26, 4);
    const std::size_t first_key = keys + f.get(keys + 14, 2) + 4;
    c.patch(f, keys, first_key);
    const std::string path = (dir.path() / "patched.root").string();
    f.save(path);
    TChain chain("SimulatedTree");
    try {
      EXPECT_EQ(chain.Add(path.c_str(), 0), 1);
      EXPECT_EQ(chain.GetEntries(), 3);
    } catch (const RootFileError& e) {
      // Caught here so that the remaining cases still run.
      ADD_FAILURE() << e.what();
    }
  }
}

// A leaf of a version that neither the file nor the reader describes has no
// known length: its tree is refused rather than its branch taken for a number.
TEST(RootFile, RefusesATreeWithALeafOfAVersionNothingDescribes) {
  testing_support::TempDir dir;
  const auto written = testing_support::write_tree(dir, "t.root", "Energy/D:Flange/I\n1.5 3\n");
  Bytes f(written.string());
  // The closing zero byte keeps a longer class name that starts with TLeafD from matching.
  const std::string tag = std::string("TLeafD") + '\0';
  std::size_t at = 0;
  // Room is kept for the 4-byte count and 2-byte version behind the tag, so the reads below stay
  // inside the file. Without a match the loop ends too close to the end for the next check to
  // pass.
  for (; at + tag.size() + 6 <= f.size(); ++at)
    if (f.slice(at, tag.size()) == tag) break;
  ASSERT_LT(at + tag.size() + 6, f.size()) << "no TLeafD object in the tree record";
  // Its byte count, then its version.
  ASSERT_EQ(f.get(at + tag.size() + 4, 2), 1u);
  // Version 1 becomes 9 in the object alone; the streamer infos are left as written and so do not
  // describe it.
  f.put(at + tag.size() + 4, 2, 9);
  const std::string path = (dir.path() / "patched.root").string();
  f.save(path);
  TChain chain("SimulatedTree");
  try {
    chain.Add(path.c_str(), 0);
    FAIL() << "read a leaf of no known layout";
  } catch (const RootFileError& e) {
    EXPECT_NE(std::string(e.what()).find("branch 'Energy' has a leaf of class TLeafD version 9, "
                                         "which the file's streamer-info record does not describe"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
