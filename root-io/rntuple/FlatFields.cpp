/*
 * Decides which fields can be read as one number per entry and lays out where their values are. A
 * caller can go from a name to an ID with top_level_field, to a type letter with field_kind, and
 * to the list of pages with field_pieces. All three work on a finished Descriptor and read nothing
 * from the file. Unsupported fields are answered with a description, while page lists that do not
 * match the entries throw.
 */
#include "root-io/rntuple/FlatFields.h"

#include "root-io/bytes/RootFileError.h"
#include "root-io/rntuple/PageDecode.h"

namespace qel_root_subset::rntuple {

namespace {

struct BasicType {
  const char* name;
  char letter;
};

// The type names a writer stores for the basic types (it normalises int to
// std::int32_t, unsigned char to std::uint8_t, ...).
constexpr BasicType kBasicTypes[] = {
    {"bool", 'O'},         {"char", 'B'},          {"std::int8_t", 'B'},  {"std::uint8_t", 'b'},
    {"std::int16_t", 'S'}, {"std::uint16_t", 's'}, {"std::int32_t", 'I'}, {"std::uint32_t", 'i'},
    {"std::int64_t", 'L'}, {"std::uint64_t", 'l'}, {"float", 'F'},        {"double", 'D'},
};

// Needs an exact match of the stored name. Zero means no basic type.
char basic_letter(const std::string& type) {
  for (const auto& basic : kBasicTypes)
    if (type == basic.name) return basic.letter;
  return 0;
}

// The IDs come out ascending, which field_kind relies on when it matches representations to
// positions.
std::vector<std::uint32_t> columns_of(const Descriptor& d, std::uint32_t id) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t c = 0; c < d.columns.size(); ++c)
    if (d.columns[c].field == id) ids.push_back(c);
  return ids;
}

}  // namespace

// `id` must be a valid index. The letter is cleared first and set only at the end, so it stays 0
// whenever a description is returned. Flags are tested before the role and the type name, so a
// projected double is reported as projected and not accepted as a number.
std::string field_kind(const Descriptor& d, std::uint32_t id, char& letter) {
  const Field& field = d.fields[id];
  letter = 0;
  if ((field.flags & 0x02) != 0) return "a projected field (alias)";
  if ((field.flags & 0x01) != 0)
    return field.type.rfind("std::bitset<", 0) == 0 ? "a bitset" : "a fixed-size array";
  switch (field.role) {
    case 0:
      break;
    case 1:
      return "a variable-length collection";
    case 2:
      return "a record / struct / class / pair / tuple";
    case 3:
      return "a variant";
    case 4:
      return "a streamed object";
    default:
      return "a field of unknown structural role " + std::to_string(field.role);
  }
  if (field.type == "std::string") return "a string";
  // A field with a plain role that still has a child keeps its value in that child, so it is named
  // as a wrapper here.
  if (field.has_children)
    return field.type.rfind("std::atomic<", 0) == 0 ? "an atomic value" : "an enum";
  const char found = basic_letter(field.type);
  if (found == 0) return "a field of type '" + field.type + "', not a number";
  // One column per representation, each of a type the field's values can be read from.
  const auto ids = columns_of(d, id);
  if (ids.empty()) return "a field without columns";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Column& column = d.columns[ids[i]];
    // The columns must be numbered 0, 1, 2 and so on by representation. Two columns that share
    // representation 0 fail at the second, since one value would then need both.
    if (column.representation != i || !column_fits(column, found)) {
      const char* name = column_type_name(column.type);
      return std::string("a field stored as column type ") +
             (*name != 0 ? name : std::to_string(column.type).c_str()) + " of " +
             std::to_string(column.bits) + " bits, which this reader does not read as " +
             field.type;
    }
  }
  letter = found;
  return "";
}

// Goes cluster by cluster, picks the one column that holds the values there, and emits a zero run
// where nothing is stored and a piece per non-empty page. The chosen column may differ between
// clusters, so each stored piece carries its own copy of the column description.
std::vector<Piece> field_pieces(const Descriptor& d, std::uint32_t id, char letter) {
  (void)letter;
  const auto ids = columns_of(d, id);
  const std::string where = d.where + ": field '" + d.fields[id].name + "'";
  const auto fail = [&](std::size_t cluster, const std::string& what) {
    throw RootFileError(where + ", cluster " + std::to_string(cluster) + ": " + what +
                        ": the file is damaged");
  };
  std::vector<Piece> pieces;
  for (std::size_t c = 0; c < d.clusters.size(); ++c) {
    const Cluster& cluster = d.clusters[c];
    const auto first = static_cast<std::int64_t>(cluster.first_entry);
    const auto end = first + static_cast<std::int64_t>(cluster.entries);
    if (cluster.entries == 0) continue;
    // The representation that holds this cluster's values.
    const ColumnRange* range = nullptr;
    const Column* column = nullptr;
    // Separates a cluster that has none of the field's columns, which reads as zero, from one
    // where they are present but all suppressed, which is an error.
    bool listed = false;
    for (const std::uint32_t col : ids) {
      if (col >= cluster.columns.size()) {
        // Only a column added later may be missing from a cluster written before.
        if (col < d.header_columns) fail(c, "its column " + std::to_string(col) + " has no pages");
        continue;
      }
      listed = true;
      if (cluster.columns[col].suppressed) continue;
      if (range != nullptr) fail(c, "two representations hold the values");
      range = &cluster.columns[col];
      column = &d.columns[col];
    }
    Piece zero;
    zero.zero = true;
    zero.first_entry = first;
    if (!listed) {  // the column was added after this cluster was written
      zero.entries = end - first;
      pieces.push_back(zero);
      continue;
    }
    if (range == nullptr) fail(c, "every representation is suppressed");
    // For these columns one element is one entry, so element and entry numbers can be compared.
    // With entries 100 to 199 and a first element of 130, a zero run covers 30 entries and the
    // pages must supply the other 70. A start equal to `end` makes the whole cluster zero.
    std::int64_t at = range->first_element;
    if (at < first || at > end)
      fail(c, "its pages start at element " + std::to_string(at) + " of entries " +
                  std::to_string(first) + " to " + std::to_string(end - 1));
    if (at > first) {  // a deferred column: the entries before it read as zero
      zero.entries = at - first;
      pieces.push_back(zero);
    }
    for (const Page& page : range->pages) {
      if (page.elements == 0) continue;
      // Compared with the entries still open, so `at` never passes `end`. The test after the loop
      // catches the opposite case, pages that stop short.
      if (static_cast<std::int64_t>(page.elements) > end - at)
        fail(c, "its pages hold more elements than the cluster has entries");
      Piece piece;
      piece.first_entry = at;
      piece.entries = page.elements;
      piece.column = *column;
      piece.page = page;
      pieces.push_back(piece);
      at += page.elements;
    }
    if (at != end)
      fail(c, "its pages hold " + std::to_string(at - first) + " elements for " +
                  std::to_string(end - first) + " entries");
  }
  return pieces;
}

// A nested field of the same name is passed over because its parent is another field. If names
// repeat, the lowest ID wins. The -1 must be ruled out before the result is used as an ID.
std::int64_t top_level_field(const Descriptor& d, const std::string& name) {
  for (std::uint32_t id = 0; id < d.fields.size(); ++id)
    if (d.fields[id].parent == id && d.fields[id].name == name) return id;
  return -1;
}

}  // namespace qel_root_subset::rntuple
