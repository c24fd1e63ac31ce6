// TEfficiency objects RootFileWriter writes, read back with our subset's
// record layers through the file's own streamer infos: their histograms equal
// the separate TH1Ds written from the same counts, member by member, and
// their settings are the ones given; TEfficiency is described as the
// streamer info of a file ROOT 6 wrote describes it. The same decoder reads
// that file's own TEfficiency, as a check of it against ROOT's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EfficiencyObject.h"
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

using namespace qel_root_subset;
using root_writer_tests::infos_of;

// The object of `path`, read through `infos` to its record's last byte.
ObjectPtr read_object(const RootFile& file, const StreamerInfos& infos, const std::string& path) {
  const auto key = file.find_key(path);
  EXPECT_TRUE(key.has_value()) << path;
  if (!key) return nullptr;
  const Record record = file.read_record(key->seek_key, path);
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, path);
  in.seek(static_cast<std::size_t>(record.key.key_length));
  ObjectReader reader(in, infos);
  const MemberValue value = reader.read_in_place(record.key.class_name);
  EXPECT_EQ(in.pos(), in.size()) << path << ": bytes after the object";
  const auto* object = std::get_if<ObjectPtr>(&value);
  EXPECT_TRUE(object && *object && !(*object)->opaque) << path << " did not parse";
  return object ? *object : nullptr;
}

double number(const StreamedObject& o, const std::string& member) {
  const MemberValue* v = o.find(member);
  if (v == nullptr) return std::nan("");
  if (const auto* d = std::get_if<double>(v)) return *d;
  return static_cast<double>(o.integer(member));
}

std::vector<double> doubles(const StreamedObject& o, const std::string& member) {
  const MemberValue* v = o.find(member);
  const auto* values = v ? std::get_if<std::vector<double>>(v) : nullptr;
  return values ? *values : std::vector<double>{};
}

// Two streamed objects are equal member by member, nested objects included.
void expect_same(const ObjectPtr& a, const ObjectPtr& b, const std::string& where) {
  ASSERT_TRUE(a && b) << where;
  EXPECT_EQ(a->class_name, b->class_name) << where;
  EXPECT_EQ(a->version, b->version) << where;
  ASSERT_EQ(a->members.size(), b->members.size()) << where;
  for (std::size_t i = 0; i < a->members.size(); ++i) {
    const auto& [name, value] = a->members[i];
    const std::string at = where + "." + name;
    EXPECT_EQ(name, b->members[i].first) << at;
    const MemberValue& other = b->members[i].second;
    ASSERT_EQ(value.index(), other.index()) << at;
    if (const auto* o = std::get_if<ObjectPtr>(&value)) {
      expect_same(*o, std::get<ObjectPtr>(other), at);
    } else if (const auto* list = std::get_if<std::vector<ObjectPtr>>(&value)) {
      const auto& others = std::get<std::vector<ObjectPtr>>(other);
      ASSERT_EQ(list->size(), others.size()) << at;
      for (std::size_t k = 0; k < list->size(); ++k) expect_same((*list)[k], others[k], at);
    } else {
      EXPECT_TRUE(value == other) << at;
    }
  }
}

root_writer::Histogram1D histogram(const std::string& name, int bins, int scale) {
  root_writer::Histogram1D h;
  h.name = name;
  h.title = name + " title";
  h.x_title = "Energy";
  h.y_title = "entries";
  for (int i = 0; i <= bins; ++i) h.edges.push_back(0.25 * i * i);
  for (int i = 0; i < bins + 2; ++i) h.contents.push_back(scale * (i * 7 % 13));
  return h;
}

struct EfficiencyCase {
  const char* directory;  // empty: the top one
  int bins;
  int statistic_option;
  double level, alpha, beta, weight;
  std::uint32_t status_bits = 0;  // beside TObject's own 0x03000000
};

// Histograms, a graph and TEfficiency objects in the top directory and a
// subdirectory, the settings differing from one to the other so that each
// must land in its own member.
TEST(WrittenEfficiency, ReadsBackWithTheSeparateHistogramsAndItsSettings) {
  const EfficiencyCase cases[] = {
      {"", 12, root_writer::kStatisticClopperPearson, std::erf(1 / std::sqrt(2.0)), 1, 1, 1},
      {"flange_03", 5, 3, 0.95, 0.5, 2, 2.5},
      {"flange_04", 4, root_writer::kStatisticBayesian, 0.9, 2, 3, 1,
       root_writer::kEfficiencyBayesian | root_writer::kEfficiencyShortest |
           root_writer::kEfficiencyWeighted}};
  testing_support::TempDir dir;
  const auto path = dir.path() / "efficiencies.root";
  root_writer::StringSink sink;
  root_writer::ObjectsFileWriter writer(sink, {path.string(), "", {}, 2000000000, 0});
  std::vector<root_writer::EfficiencyObject> written;
  for (const auto& c : cases) {
    auto directory = root_writer::ObjectsFileWriter::kTop;
    if (*c.directory) directory = writer.make_directory(c.directory, c.directory);
    root_writer::EfficiencyObject e;
    e.name = std::string("Eff") + std::to_string(c.bins);
    e.title = e.name + ": efficiency;Energy;efficiency";
    e.total = histogram(e.name + "_total", c.bins, 3);
    e.passed = histogram(e.name + "_passed", c.bins, 2);
    e.statistic_option = c.statistic_option;
    e.confidence_level = c.level;
    e.beta_alpha = c.alpha;
    e.beta_beta = c.beta;
    e.weight = c.weight;
    e.status_bits = c.status_bits;
    for (const auto* h : {&e.total, &e.passed})
      writer.write_object(directory, "TH1D", h->name, h->title,
                          [h](root_writer::ObjectWriter& w) { root_writer::write_th1d(w, *h); });
    writer.write_object(
        directory, "TEfficiency", e.name, e.title,
        [&e](root_writer::ObjectWriter& w) { root_writer::write_tefficiency(w, e); });
    written.push_back(e);
  }
  auto classes = root_writer::classes_of_histograms_and_graphs();
  for (auto& c : root_writer::classes_of_efficiencies()) classes.push_back(c);
  writer.close(classes);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
  }

  const RootFile file(path.string());
  const StreamerInfos infos = infos_of(file);
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto& c = cases[i];
    const auto& e = written[i];
    const std::string prefix = *c.directory ? std::string(c.directory) + "/" : "";
    SCOPED_TRACE(prefix + e.name);
    const ObjectPtr o = read_object(file, infos, prefix + e.name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->class_name, "TEfficiency");
    EXPECT_EQ(o->version, 2);
    EXPECT_EQ(o->text("fName"), e.name);
    EXPECT_EQ(o->text("fTitle"), e.title);
    EXPECT_EQ(o->integer("fStatisticOption", -1), c.statistic_option);
    EXPECT_EQ(number(*o, "fConfLevel"), c.level);
    EXPECT_EQ(number(*o, "fBeta_alpha"), c.alpha);
    EXPECT_EQ(number(*o, "fBeta_beta"), c.beta);
    EXPECT_EQ(number(*o, "fWeight"), c.weight);
    EXPECT_EQ(o->integer("fBits", -1), 0x03000000 | c.status_bits);
    // No bin-by-bin priors: an empty vector, read as one.
    const MemberValue* priors = o->find("fBeta_bin_params");
    ASSERT_NE(priors, nullptr);
    const auto* pairs = std::get_if<std::vector<ObjectPtr>>(priors);
    ASSERT_NE(pairs, nullptr) << "fBeta_bin_params did not read as a vector";
    EXPECT_TRUE(pairs->empty());
    EXPECT_TRUE(o->objects("fFunctions").empty());
    for (const auto& [member, what] :
         {std::pair{"fTotalHistogram", "_total"}, std::pair{"fPassedHistogram", "_passed"}}) {
      SCOPED_TRACE(member);
      const ObjectPtr inner = o->object(member);
      ASSERT_NE(inner, nullptr);
      expect_same(inner, read_object(file, infos, prefix + e.name + what), member);
      EXPECT_EQ(doubles(*inner, "fArray"),
                (what == std::string("_total") ? e.total : e.passed).contents);
    }
  }
}

// TEfficiency and the classes it streams are described as in the streamer
// info of a file ROOT 6 wrote, and every class its members name is described.
TEST(WrittenEfficiency, IsDescribedAsRootDescribesIt) {
  SKIP_WITHOUT_ROOT_CORPUS();
  testing_support::TempDir dir;
  const auto path = dir.path() / "empty.root";
  root_writer::StringSink sink;
  root_writer::ObjectsFileWriter writer(sink, {path.string(), "", {}, 2000000000, 0});
  auto classes = root_writer::classes_of_histograms_and_graphs();
  for (auto& c : root_writer::classes_of_efficiencies()) classes.push_back(c);
  writer.close(classes);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
  }
  const StreamerInfos mine = infos_of(RootFile(path.string()));
  const StreamerInfos root =
      infos_of(RootFile((testing_support::root_corpus() / "uproot-issue38c.root").string()));
  for (const auto& [name, version] :
       {std::pair{"TEfficiency", 2}, std::pair{"pair<double,double>", 1}, std::pair{"TAttLine", 2},
        std::pair{"TAttFill", 2}, std::pair{"TAttMarker", 2}, std::pair{"TNamed", 1}}) {
    SCOPED_TRACE(name);
    const StreamerInfo* got = mine.find(name, version);
    const StreamerInfo* want = root.find(name, version);
    ASSERT_NE(got, nullptr);
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(got->checksum, want->checksum);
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
    }
  }
  // The classes its members name, and TH1D, the class of its histograms.
  const StreamerInfo* efficiency = mine.find("TEfficiency", 2);
  ASSERT_NE(efficiency, nullptr);
  std::set<std::string> needed = {"TH1D", "pair<double,double>"};
  for (const auto& e : efficiency->elements) {
    std::string type = e.kind == "TStreamerBase" ? e.name : e.type_name;
    if (!type.empty() && type.back() == '*') type.pop_back();
    if (e.kind == "TStreamerBase" || e.kind == "TStreamerObjectPointer") needed.insert(type);
  }
  EXPECT_EQ(needed.count("TH1"), 1u);
  for (const auto& name : needed) {
    bool described = false;
    for (int version = 0; version < 10 && !described; ++version)
      described = mine.find(name, version) != nullptr;
    EXPECT_TRUE(described) << name << " is not described";
  }
}

// The decoder reads the TEfficiency ROOT wrote, built from the file's own
// h_num and h_den: its histograms hold their counts, its settings ROOT's
// defaults (the 0.682689492137 ROOT keeps as its one-sigma level), its
// bin-by-bin priors the counts again.
TEST(WrittenEfficiency, OurDecoderReadsRootsOwnTEfficiency) {
  SKIP_WITHOUT_ROOT_CORPUS();
  const RootFile file((testing_support::root_corpus() / "uproot-issue38c.root").string());
  const StreamerInfos infos = infos_of(file);
  const ObjectPtr o = read_object(file, infos, "TEfficiencyName");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->class_name, "TEfficiency");
  EXPECT_EQ(o->text("fTitle"), "TEfficiencyTitle");
  EXPECT_EQ(o->integer("fStatisticOption", -1), root_writer::kStatisticClopperPearson);
  EXPECT_EQ(number(*o, "fConfLevel"), 0.682689492137);
  EXPECT_EQ(number(*o, "fBeta_alpha"), 1);
  EXPECT_EQ(number(*o, "fBeta_beta"), 1);
  EXPECT_EQ(number(*o, "fWeight"), 1);
  std::vector<double> num, den;
  for (const auto& [member, separate, counts] : {std::tuple{"fPassedHistogram", "h_num", &num},
                                                 std::tuple{"fTotalHistogram", "h_den", &den}}) {
    SCOPED_TRACE(member);
    const ObjectPtr inner = o->object(member);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->class_name, "TH1F");
    const ObjectPtr h = read_object(file, infos, separate);
    ASSERT_NE(h, nullptr);
    *counts = doubles(*h, "fArray");
    EXPECT_FALSE(counts->empty());
    EXPECT_EQ(doubles(*inner, "fArray"), *counts);
  }
  // Its bin-by-bin priors, one pair per slot, are streamed member-wise (every
  // first, then every second); bins 1 to 10 hold h_num's and h_den's counts
  // (the file sets other values in the last bin and the under- and overflow).
  const MemberValue* priors = o->find("fBeta_bin_params");
  ASSERT_NE(priors, nullptr);
  const auto* pairs = std::get_if<std::vector<ObjectPtr>>(priors);
  ASSERT_NE(pairs, nullptr) << "fBeta_bin_params did not read as a vector";
  ASSERT_EQ(pairs->size(), num.size());
  for (std::size_t bin = 1; bin <= 10; ++bin) {
    SCOPED_TRACE(bin);
    ASSERT_NE((*pairs)[bin], nullptr);
    EXPECT_EQ((*pairs)[bin]->class_name, "pair<double,double>");
    EXPECT_EQ(number(*(*pairs)[bin], "first"), num[bin]);
    EXPECT_EQ(number(*(*pairs)[bin], "second"), den[bin]);
  }
}

}  // namespace
