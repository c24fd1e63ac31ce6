// The objects files RootFileWriter writes (histograms and graphs in
// directories), read with our subset's record layers: every object parses
// through the file's own streamer-info record to its record's last byte and
// holds what was written; subdirectories are found by path; the class
// descriptions agree with those of the files that show these classes (the
// histogram classes as Geant4's writer describes them, the base classes as
// ROOT 6.20 does). Our reader also reads every histogram of the Geant4 file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ErrorsGraph.h"
#include "Histogram1D.h"
#include "HistogramClasses.h"
#include "ObjectsFileWriter.h"
#include "RealFiles.h"
#include "StringSink.h"
#include "TempDir.h"
#include "WrittenInfos.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/records/RootFile.h"
#include "root-io/streaming/ObjectReader.h"

namespace {

namespace fs = std::filesystem;
using namespace qel_root_subset;
using root_writer_tests::infos_of;

// The object of the record at `seek`, read through `infos`; it must end where
// its record ends.
ObjectPtr object_at(const RootFile& file, const StreamerInfos& infos, std::uint64_t seek) {
  const Record record = file.read_record(seek, "object");
  static const std::string where = "object";
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  // The record's buffer starts with its key, so the object's own bytes begin key_length bytes in.
  in.seek(static_cast<std::size_t>(record.key.key_length));
  ObjectReader reader(in, infos);
  const MemberValue value = reader.read_in_place(record.key.class_name);
  EXPECT_EQ(in.pos(), in.size()) << record.key.name << ": bytes after the object";
  const auto* object = std::get_if<ObjectPtr>(&value);
  EXPECT_TRUE(object && *object && !(*object)->opaque) << record.key.name << " did not parse";
  // A value that holds no object comes back as null, so callers assert on the pointer before using
  // it. An opaque object fails the expectation above but is still returned.
  return object ? *object : nullptr;
}

// Finds the key by its path, such as "flange_03/sub0", and reads the record it points at. An
// unknown path is recorded as a failure and gives null.
ObjectPtr object_named(const RootFile& file, const StreamerInfos& infos, const std::string& path) {
  const auto key = file.find_key(path);
  EXPECT_TRUE(key.has_value()) << path;
  return key ? object_at(file, infos, key->seek_key) : nullptr;
}

// A missing member, or one that is not a vector of doubles, gives an empty vector, which cannot
// equal the non-empty contents and edges of a written histogram.
std::vector<double> doubles(const StreamedObject& o, const std::string& member) {
  const MemberValue* v = o.find(member);
  const auto* values = v ? std::get_if<std::vector<double>>(v) : nullptr;
  return values ? *values : std::vector<double>{};
}

// A missing member gives NaN, which equals nothing, so a comparison with the expected number
// fails. A double is returned as it is, and other values go through integer().
double number(const StreamedObject& o, const std::string& member) {
  const MemberValue* v = o.find(member);
  if (v == nullptr) return std::nan("");
  if (const auto* d = std::get_if<double>(v)) return *d;
  return static_cast<double>(o.integer(member));
}

// Makes bins + 1 edges, 0.1 apart from 0, and bins + 2 contents, since the underflow and overflow
// have slots too. With scale 3 the contents start 0, 21, 3, 24. As 7 and 13 have no common factor,
// 13 successive slots all differ for the scales used here, so a shifted array shows. The floor
// keeps the counts whole.
root_writer::Histogram1D histogram(const std::string& name, int bins, double scale) {
  root_writer::Histogram1D h;
  h.name = name;
  h.title = name + " title";
  h.x_title = "Energy";
  h.y_title = "entries";
  for (int i = 0; i <= bins; ++i) h.edges.push_back(0.1 * i);
  for (int i = 0; i < bins + 2; ++i) h.contents.push_back(std::floor(scale * (i * 7 % 13)));
  return h;
}

// Makes points at x = 0.05, 0.15 and so on, with y = 1/2, 1/3 and onwards. Each upper y error is
// twice the lower one (0.02 against 0.01 at the first point), so swapped arrays are noticed. With
// 0 points all six vectors stay empty.
root_writer::ErrorsGraph graph(const std::string& name, int points) {
  root_writer::ErrorsGraph g;
  g.name = name;
  g.title = name + ";Energy;efficiency";
  for (int i = 0; i < points; ++i) {
    g.x.push_back(0.05 + 0.1 * i);
    g.x_low.push_back(0.05);
    g.x_high.push_back(0.05);
    g.y.push_back(1.0 / (i + 2));
    g.y_low.push_back(0.01 * (i + 1));
    g.y_high.push_back(0.02 * (i + 1));
  }
  return g;
}

// Where the writer switches to 8-byte layouts unless told otherwise.
constexpr std::uint64_t kStartOfLargeLayouts = 2000000000;

// One file layout to test: `name` ends the test's name, and `big_file_start` is the threshold
// handed to the writer for its 8-byte layouts.
struct ObjectsCase {
  const char* name;
  root_writer::Compression compression;
  std::uint64_t big_file_start;
};

class WrittenObjects : public testing::TestWithParam<ObjectsCase> {};

// Two histograms and a graph in the top directory and in a subdirectory, and
// an empty graph, read back member by member.
TEST_P(WrittenObjects, EveryObjectReadsBackThroughTheFilesOwnInfos) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "objects.root";
  root_writer::StringSink sink;
  root_writer::ObjectsFileOptions options;
  options.file_name = path.string();
  options.compression = GetParam().compression;
  options.big_file_start = GetParam().big_file_start;
  root_writer::ObjectsFileWriter writer(sink, options);

  // What was handed to the writer, kept beside the full path under which it must be found again.
  struct Written {
    std::string path;
    root_writer::Histogram1D h;
  };
  std::vector<Written> histograms;
  std::vector<std::pair<std::string, root_writer::ErrorsGraph>> graphs;
  // The directory must exist before anything is written to it, as write_object takes the handle
  // returned here.
  const auto sub = writer.make_directory("flange_03", "flange 3");
  for (const auto& [directory, prefix] :
       {std::pair{root_writer::ObjectsFileWriter::kTop, std::string()},
        std::pair{sub, std::string("flange_03/")}}) {
    for (int k = 0; k < 2; ++k) {
      // The two histograms of a directory differ in bins (40 and 41) and in scale (3 and 4), so
      // one read in place of the other fails. Those of the two directories differ by name.
      auto h = histogram(prefix.empty() ? "top" + std::to_string(k) : "sub" + std::to_string(k),
                         40 + k, 3.0 + k);
      // The callback holds h by reference, so it has to run before this pass of the loop ends.
      writer.write_object(directory, "TH1D", h.name, h.title,
                          [&h](root_writer::ObjectWriter& w) { root_writer::write_th1d(w, h); });
      histograms.push_back({prefix + h.name, h});
    }
    // The empty graph checks that arrays of length 0 leave the reader at the right byte for what
    // follows them.
    for (int points : {12, 0}) {
      auto g = graph((prefix.empty() ? "g" : "sub_g") + std::to_string(points), points);
      writer.write_object(
          directory, "TGraphAsymmErrors", g.name, g.title,
          [&g](root_writer::ObjectWriter& w) { root_writer::write_tgraph_asymm_errors(w, g); });
      graphs.emplace_back(prefix + g.name, g);
    }
  }
  // The descriptions given here are what infos_of reads back below, so the sink's bytes are saved
  // only after close().
  writer.close(root_writer::classes_of_histograms_and_graphs());
  {
    // The inner scope closes the stream, which flushes it, before RootFile opens the same path.
    // Binary mode keeps newline bytes unchanged.
    std::ofstream out(path, std::ios::binary);
    out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
  }

  const RootFile file(path.string());
  EXPECT_EQ(file.header().end, fs::file_size(path));
  // ROOT marks a file with 8-byte positions by adding 1000000 to its version. The case with a
  // threshold of 1000 must show the mark, and those with the default must not.
  EXPECT_EQ(file.header().version >= 1000000, GetParam().big_file_start < kStartOfLargeLayouts);
  const StreamerInfos infos = infos_of(file);
  const auto directory_key = file.find_key("flange_03");
  ASSERT_TRUE(directory_key.has_value());
  EXPECT_EQ(directory_key->class_name, "TDirectory");

  for (const auto& [where, h] : histograms) {
    SCOPED_TRACE(where);
    const ObjectPtr o = object_named(file, infos, where);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->class_name, "TH1D");
    EXPECT_EQ(o->text("fName"), h.name);
    EXPECT_EQ(o->text("fTitle"), h.title);
    EXPECT_EQ(doubles(*o, "fArray"), h.contents);
    // The cells include the underflow and overflow: 40 bins make 42.
    EXPECT_EQ(o->integer("fNcells"), static_cast<std::int64_t>(h.contents.size()));
    // The entries are the sum over all slots, underflow and overflow included. Whole numbers of
    // this size add up exactly in a double, so the test can ask for equality.
    double entries = 0;
    for (double c : h.contents) entries += c;
    EXPECT_EQ(number(*o, "fEntries"), entries);
    const ObjectPtr axis = o->object("fXaxis");
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->text("fTitle"), h.x_title);
    // One bin fewer than edges: 41 edges make 40 bins.
    EXPECT_EQ(axis->integer("fNbins"), static_cast<std::int64_t>(h.edges.size() - 1));
    EXPECT_EQ(number(*axis, "fXmin"), h.edges.front());
    EXPECT_EQ(number(*axis, "fXmax"), h.edges.back());
    // The edges are expected in full although they are evenly spaced, so the axis does not rest on
    // fXmin and fXmax alone.
    EXPECT_EQ(doubles(*axis, "fXbins"), h.edges);
    ASSERT_NE(o->object("fYaxis"), nullptr);
    EXPECT_EQ(o->object("fYaxis")->text("fTitle"), h.y_title);
  }
  for (const auto& [where, g] : graphs) {
    SCOPED_TRACE(where);
    const ObjectPtr o = object_named(file, infos, where);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->class_name, "TGraphAsymmErrors");
    EXPECT_EQ(o->text("fTitle"), g.title);
    // For an empty graph this is 0 and the six arrays below must be empty.
    EXPECT_EQ(o->integer("fNpoints"), static_cast<std::int64_t>(g.x.size()));
    EXPECT_EQ(doubles(*o, "fX"), g.x);
    EXPECT_EQ(doubles(*o, "fY"), g.y);
    EXPECT_EQ(doubles(*o, "fEXlow"), g.x_low);
    EXPECT_EQ(doubles(*o, "fEXhigh"), g.x_high);
    EXPECT_EQ(doubles(*o, "fEYlow"), g.y_low);
    EXPECT_EQ(doubles(*o, "fEYhigh"), g.y_high);
  }
}

// The same test runs on zlib-compressed, uncompressed and zstd-compressed files. The last one's
// threshold of 1000 bytes is soon passed, which brings in the large layouts without a file of
// gigabytes. The names may hold only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Layouts, WrittenObjects,
    testing::Values(ObjectsCase{"zlib", {root_writer::Algorithm::zlib, 1}, kStartOfLargeLayouts},
                    ObjectsCase{"raw", {root_writer::Algorithm::none, 0}, kStartOfLargeLayouts},
                    ObjectsCase{"zstd_large", {root_writer::Algorithm::zstd, 5}, 1000}),
    [](const auto& test) { return std::string(test.param.name); });

// A class at one version, and the file whose description of it is the reference.
struct Reference {
  const char* file;
  const char* name;
  int version;
};

// Each class version the objects stream is described as the file that shows
// it describes it: member kinds, names, types, type names and checksums.
TEST(WrittenObjectsInfos, EachClassIsDescribedAsTheFileThatShowsItDoes) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  testing_support::TempDir dir;
  const auto path = dir.path() / "empty.root";
  root_writer::StringSink sink;
  root_writer::ObjectsFileWriter writer(sink, {path.string(), "", {}, kStartOfLargeLayouts, 0});
  // No object is written, so the descriptions in the file come from this list alone.
  writer.close(root_writer::classes_of_histograms_and_graphs());
  {
    std::ofstream out(path, std::ios::binary);
    out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
  }
  const StreamerInfos mine = infos_of(RootFile(path.string()));
  const std::string g4 = "uproot-from-geant4.root";
  const std::string root620 = "uproot-sample-6.20.04-uncompressed.root";
  // The three drawing-attribute classes appear twice, at version 1 from the Geant4 file and
  // version 2 from the ROOT one, and the written file must describe both. The entries point into
  // g4 and root620, which must outlive the table.
  const Reference classes[] = {{g4.c_str(), "TH1D", 1},
                               {g4.c_str(), "TH1", 3},
                               {g4.c_str(), "TAxis", 6},
                               {g4.c_str(), "TAttAxis", 4},
                               {g4.c_str(), "TArrayD", 1},
                               {g4.c_str(), "TArray", 1},
                               {g4.c_str(), "TAttLine", 1},
                               {g4.c_str(), "TAttFill", 1},
                               {g4.c_str(), "TAttMarker", 1},
                               {root620.c_str(), "TAttLine", 2},
                               {root620.c_str(), "TAttFill", 2},
                               {root620.c_str(), "TAttMarker", 2},
                               {root620.c_str(), "TNamed", 1},
                               {root620.c_str(), "TObject", 1},
                               {root620.c_str(), "TList", 5},
                               {root620.c_str(), "TSeqCollection", 0},
                               {root620.c_str(), "TCollection", 3}};
  for (const auto& c : classes) {
    SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version) + " of " + c.file);
    const StreamerInfos reference = infos_of(RootFile(std::string(ROOT_FILES_DIR) + "/" + c.file));
    const StreamerInfo* got = mine.find(c.name, c.version);
    const StreamerInfo* want = reference.find(c.name, c.version);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(got->checksum, want->checksum);
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(got->elements.size(), want->elements.size());
    for (std::size_t i = 0; i < got->elements.size(); ++i) {
      const auto& g = got->elements[i];
      const auto& w = want->elements[i];
      SCOPED_TRACE(w.name);
      EXPECT_EQ(g.kind, w.kind);
      EXPECT_EQ(g.name, w.name);
      EXPECT_EQ(g.type, w.type);
      EXPECT_EQ(g.type_name, w.type_name);
      EXPECT_EQ(g.base_version, w.base_version);
      EXPECT_EQ(g.count_name, w.count_name);
    }
  }
  // The graph classes, which no file at hand shows, are there too, with the
  // versions their objects carry.
  for (const auto& [name, version] :
       {std::pair{"TGraphAsymmErrors", root_writer::kTGraphAsymmErrorsVersion},
        std::pair{"TGraph", root_writer::kTGraphVersion}}) {
    SCOPED_TRACE(name);
    // With no reference to compare with, this only checks that a description exists at the version
    // constant and has elements.
    const StreamerInfo* got = mine.find(name, version);
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(got->elements.empty());
  }
}

// Our reader reads each histogram of the Geant4 file, the arrays of its
// bases and its in-place lists included, to the end of its record.
TEST(WrittenObjectsInfos, OurReaderReadsTheHistogramsOfAGeant4File) {
  SKIP_WITHOUT_REAL_ROOT_FILES();
  const RootFile file(std::string(ROOT_FILES_DIR) + "/uproot-from-geant4.root");
  const StreamerInfos infos = infos_of(file);
  const char* names[] = {"edep_inner", "phi_diff", "final_momentum", "recon_orig", "p_b_diff"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const ObjectPtr o = object_named(file, infos, name);
    ASSERT_NE(o, nullptr);
    // A histogram has one content per cell, so the array's length is checked against the count the
    // file itself stores.
    EXPECT_EQ(static_cast<std::int64_t>(doubles(*o, "fArray").size()), o->integer("fNcells"));
    // A missing fEntries reads as NaN, which is not greater than 0, so it fails here as well.
    EXPECT_GT(number(*o, "fEntries"), 0);
  }
}

}  // namespace
