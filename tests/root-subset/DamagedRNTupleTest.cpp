// An RNTuple file damaged anywhere (the anchor, an envelope, a page, a
// checksum, a key; every byte in turn) is refused naming the file, or reads
// the values it held: never other values. The files are real ones of the
// corpus, read in place and damaged in a copy.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "RealFiles.h"
#include "TChain.h"
#include "TTreeReader.h"
#include "TTreeReaderValue.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Every value of the RNTuple 'ntuple' of `path`, through readers of the
// fields `fields` of type T, or the message that stopped the read.
template <typename T>
std::vector<T> read_all(const fs::path& path, const std::vector<const char*>& fields,
                        std::string& error) {
  std::vector<T> values;
  error.clear();
  TChain chain("ntuple");
  try {
    // A file that is no ROOT file, or holds no RNTuple of that name, is not
    // added: a run says so naming it.
    if (chain.Add(path.c_str(), 0) != 1) {
      error = path.string() + ": not added";
      return values;
    }
    TTreeReader reader(&chain);
    std::vector<std::unique_ptr<TTreeReaderValue<T>>> readers;
    for (const char* field : fields)
      readers.push_back(std::make_unique<TTreeReaderValue<T>>(reader, field));
    while (reader.Next())
      for (auto& value : readers) values.push_back(**value);
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  return values;
}

template <typename T>
void expect_every_flip_refused_or_harmless(const char* name, const std::vector<const char*>& fields,
                                           std::size_t expected_values) {
  const fs::path original = testing_support::root_corpus() / name;
  if (!fs::exists(original)) GTEST_SKIP() << "no file " << original;
  std::string error;
  const std::vector<T> values = read_all<T>(original, fields, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(values.size(), expected_values);
  const std::string whole = testing_support::read_file(original);
  testing_support::TempDir dir;
  std::size_t refused = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(~bytes[at]);
    // A new file each time: truncating one is slow on some file systems.
    const fs::path path = dir.write("flipped-" + std::to_string(at) + ".root", bytes);
    const std::vector<T> read = read_all<T>(path, fields, error);
    fs::remove(path);
    if (!error.empty()) {
      ++refused;
      EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << "byte " << at << ": " << error;
    } else {
      EXPECT_EQ(read, values) << "byte " << at << " inverted gives other values";
    }
  }
  // The anchor, the envelopes and the pages, a third of these files, are all
  // checked; the streamer infos and the blobs' key headers are never read.
  EXPECT_GT(refused, whole.size() / 4);
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    const fs::path path = dir.write("cut-" + std::to_string(cut) + ".root", whole.substr(0, cut));
    read_all<T>(path, fields, error);
    fs::remove(path);
    EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << "cut to " << cut << ": " << error;
  }
}

TEST(DamagedRNTuple, EveryByteOfSplitIntegersIsCheckedOrUnused) {
  SKIP_WITHOUT_ROOT_CORPUS();
  expect_every_flip_refused_or_harmless<long long>("test_splitint_rntuple_v1-0-1-0.root", {"int64"},
                                                   7);
}

TEST(DamagedRNTuple, EveryByteOfTwoRepresentationsIsCheckedOrUnused) {
  SKIP_WITHOUT_ROOT_CORPUS();
  expect_every_flip_refused_or_harmless<float>(
      "test_multiple_representations_rntuple_v1-0-0-0.root", {"real"}, 3);
}

}  // namespace
