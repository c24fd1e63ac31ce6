// Which entries of a top-level field each page holds, on descriptors built by
// hand: a column added later reads as zero in the clusters written before it,
// a deferred one up to its first element, a field of two representations from
// the one not suppressed in each cluster; a header column missing from a
// cluster is damage, not zeros. And which fields are read at all.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "root-io/rntuple/Descriptor.h"
#include "root-io/rntuple/FlatFields.h"

namespace {

using namespace qel_root_subset::rntuple;

Descriptor two_clusters() {
  Descriptor d;
  d.name = "nt";
  d.where = "f.root: RNTuple 'nt'";
  Field x;
  x.name = "x";
  x.type = "float";
  d.fields = {x};
  Column c;
  c.type = kSplitReal32;
  c.bits = 32;
  d.columns = {c};
  d.header_columns = 1;
  d.clusters.resize(2);
  d.clusters[0].entries = 100;
  d.clusters[1].first_entry = 100;
  d.clusters[1].entries = 50;
  d.entries = 150;
  return d;
}

ColumnRange range(std::int64_t first, std::vector<std::uint32_t> pages) {
  ColumnRange r;
  r.first_element = first;
  for (const auto n : pages) {
    Page p;
    p.elements = n;
    p.offset = 1000 + r.pages.size();
    r.pages.push_back(p);
  }
  return r;
}

struct Stretch {
  std::int64_t first, entries;
  bool zero;
  bool operator==(const Stretch& o) const {
    return first == o.first && entries == o.entries && zero == o.zero;
  }
};

std::vector<Stretch> runs(const std::vector<Piece>& pieces) {
  std::vector<Stretch> out;
  for (const auto& p : pieces) out.push_back({p.first_entry, p.entries, p.zero});
  return out;
}

TEST(FieldPieces, ColumnsAddedOrDeferredReadAsZeroWhereNotStored) {
  Descriptor d = two_clusters();
  d.header_columns = 0;                            // the column came in the schema extension
  d.clusters[1].columns = {range(120, {20, 10})};  // deferred: from entry 120 on
  EXPECT_EQ(
      runs(field_pieces(d, 0, 'F')),
      (std::vector<Stretch>{{0, 100, true}, {100, 20, true}, {120, 20, false}, {140, 10, false}}));
}

TEST(FieldPieces, EachClusterReadsTheRepresentationNotSuppressed) {
  Descriptor d = two_clusters();
  Column half;
  half.type = kReal16;
  half.bits = 16;
  half.representation = 1;
  d.columns.push_back(half);
  d.header_columns = 2;
  ColumnRange suppressed;
  suppressed.suppressed = true;
  d.clusters[0].columns = {range(0, {100}), suppressed};
  d.clusters[1].columns = {suppressed, range(100, {50})};
  const auto pieces = field_pieces(d, 0, 'F');
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].column.type, kSplitReal32);
  EXPECT_EQ(pieces[1].column.type, kReal16);
  EXPECT_EQ(runs(pieces), (std::vector<Stretch>{{0, 100, false}, {100, 50, false}}));
}

TEST(FieldPieces, PagesThatDoNotCoverTheClusterAreDamage) {
  const auto message = [](Descriptor d) {
    try {
      field_pieces(d, 0, 'F');
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  Descriptor d = two_clusters();
  d.clusters[0].columns = {range(0, {100})};  // a header column missing from cluster 1
  EXPECT_EQ(message(d),
            "f.root: RNTuple 'nt': field 'x', cluster 1: its column 0 has no pages: the file is "
            "damaged");
  d.clusters[1].columns = {range(100, {40})};  // ten entries short
  EXPECT_EQ(message(d),
            "f.root: RNTuple 'nt': field 'x', cluster 1: its pages hold 40 elements for 50 "
            "entries: the file is damaged");
  d.clusters[1].columns = {range(100, {60})};
  EXPECT_NE(message(d).find("more elements than the cluster has entries"), std::string::npos);
  d.clusters[1].columns = {range(90, {50})};
  EXPECT_NE(message(d).find("its pages start at element 90"), std::string::npos);
}

TEST(FieldKind, OnlyPlainFieldsOfABasicTypeAreRead) {
  Descriptor d = two_clusters();
  char letter = 0;
  EXPECT_EQ(field_kind(d, 0, letter), "");
  EXPECT_EQ(letter, 'F');
  struct Case {
    std::uint16_t role, flags;
    const char* type;
    const char* kind;
  };
  const Case cases[] = {
      {1, 0, "std::vector<float>", "a variable-length collection"},
      {2, 0, "LV", "a record / struct / class / pair / tuple"},
      {3, 0, "std::variant<int>", "a variant"},
      {0, 0, "std::string", "a string"},
      {0, 1, "std::array<float,3>", "a fixed-size array"},
      {0, 2, "float", "a projected field (alias)"},
  };
  for (const Case& c : cases) {
    d.fields[0].role = c.role;
    d.fields[0].flags = c.flags;
    d.fields[0].type = c.type;
    EXPECT_EQ(field_kind(d, 0, letter), c.kind) << c.type;
    EXPECT_EQ(letter, 0);
  }
  d = two_clusters();
  d.columns[0].type = kSplitInt32;  // a float field stored as integers
  EXPECT_EQ(field_kind(d, 0, letter),
            "a field stored as column type SplitInt32 of 32 bits, which this reader does not read "
            "as float");
}

}  // namespace
