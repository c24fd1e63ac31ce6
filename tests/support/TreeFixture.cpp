/*
 * Builds ROOT tree files from short texts. The first line that is neither blank nor a comment
 * describes the branches, and each later one holds the values of one entry. write_tree_file parses
 * and checks the whole text, feeds the rows to a TreeFileWriter over a MemorySink, and opens the
 * real file last, so a faulty text leaves no file behind. The functions at the end generate texts,
 * settings and one long tree on top of it.
 */
#include "TreeFixture.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ByteSink.h"
#include "TreeFileWriter.h"

namespace testing_support {

namespace {

using root_writer::LeafType;

// The whole file in memory: fixtures are small, and the writer rewrites the
// header once the file is complete.
class MemorySink : public root_writer::ByteSink {
 public:
  void append(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
  }
  void overwrite(std::uint64_t offset, const void* data, std::size_t size) override {
    // Only bytes already appended may be rewritten; a range ending exactly at the current end is
    // still allowed.
    if (offset + size > bytes_.size()) throw std::logic_error("overwrite past the end");
    std::memcpy(bytes_.data() + offset, data, size);
  }
  const std::vector<char>& bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
};

// One parsed value, held in the widest type of its kind.
struct Value {
  // Column::kind decides which field counts: signed_value for signed integers and booleans (as 0
  // or 1), unsigned_value for unsigned integers, floating for both floating types.
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  double floating = 0;
};

// Selects how parse_value reads a token and which type set passes to the writer. Several leaf
// types share one kind; their widths are kept apart by the range in Column.
enum class Kind { signed_integer, unsigned_integer, floating, boolean };

struct Column {
  std::string name;
  LeafType type;
  Kind kind;
  // The range of an integer type; unused for the others.
  std::int64_t min = 0;
  // Unsigned, to hold the largest 64-bit unsigned value. For signed types it stays within
  // std::int64_t, so parse_value can cast it back without loss.
  std::uint64_t max = 0;
};

[[noreturn]] void fail(std::size_t line, const std::string& what) {
  throw std::invalid_argument("tree fixture line " + std::to_string(line) + ": " + what);
}

Column column_of(const std::string& name, char letter, std::size_t line) {
  const auto type = root_writer::leaf_type_of_letter(letter);
  if (!type) fail(line, std::string("branch ") + name + ": no basic type '" + letter + "'");
  // The kind starts as signed, so the signed cases below set only their range and the others
  // replace the kind.
  Column c{name, *type, Kind::signed_integer};
  switch (letter) {
    case 'B':
      c.min = std::numeric_limits<signed char>::min(),
      c.max = std::numeric_limits<signed char>::max();
      break;
    case 'S':
      c.min = std::numeric_limits<short>::min(), c.max = std::numeric_limits<short>::max();
      break;
    case 'I':
      c.min = std::numeric_limits<int>::min(), c.max = std::numeric_limits<int>::max();
      break;
    case 'L':
      c.min = std::numeric_limits<std::int64_t>::min();
      c.max = std::numeric_limits<std::int64_t>::max();
      break;
    case 'b':
      c.kind = Kind::unsigned_integer, c.max = std::numeric_limits<unsigned char>::max();
      break;
    case 's':
      c.kind = Kind::unsigned_integer, c.max = std::numeric_limits<unsigned short>::max();
      break;
    case 'i':
      c.kind = Kind::unsigned_integer, c.max = std::numeric_limits<unsigned int>::max();
      break;
    case 'l':
      c.kind = Kind::unsigned_integer, c.max = std::numeric_limits<std::uint64_t>::max();
      break;
    case 'F':
    case 'D':
      c.kind = Kind::floating;
      break;
    default:  // 'O'
      c.kind = Kind::boolean;
      break;
  }
  return c;
}

// Runs of separators count as one and give no empty parts: " 5  1 " yields "5" and "1". The parts
// are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, bool (*is_separator)(char)) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_separator(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end;
  }
  return parts;
}

bool is_blank(char c) {
  // Counting '\r' as blank lets texts with Windows line ends through.
  return c == ' ' || c == '\t' || c == '\r';
}

bool is_blank_or_comment(std::string_view line) {
  for (char c : line) {
    // Only the first character that is not blank decides, so a '#' after values is a token and no
    // comment.
    if (!is_blank(c)) return c == '#';
  }
  return true;
}

std::vector<Column> parse_description(std::string_view line, std::size_t number) {
  std::vector<Column> columns;
  // A branch without a letter takes the type of the one before it, and F at the start: "a:b/I:c"
  // gives a as F, b and c as I.
  char type = 'F';
  std::size_t at = 0;
  std::string_view trimmed = line;
  while (!trimmed.empty() && is_blank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && is_blank(trimmed.back())) trimmed.remove_suffix(1);
  // The test is <= so that a trailing colon is noticed: for "a:" the second round starts at 2, the
  // size, finds an empty name and fails.
  while (at <= trimmed.size()) {
    std::size_t end = trimmed.find(':', at);
    if (end == std::string_view::npos) end = trimmed.size();
    std::string_view item = trimmed.substr(at, end - at);
    const std::size_t slash = item.find('/');
    const std::string name(item.substr(0, slash));
    if (slash != std::string_view::npos) {
      // Exactly one letter must follow the slash, so both "x/" and "x/II" are refused.
      if (item.size() != slash + 2) fail(number, "malformed branch '" + std::string(item) + "'");
      type = item[slash + 1];
    }
    if (name.empty()) fail(number, "a branch without a name");
    columns.push_back(column_of(name, type, number));
    at = end + 1;
  }
  return columns;
}

Value parse_value(std::string_view token, const Column& c, std::size_t line) {
  const char* begin = token.data();
  const char* end = begin + token.size();
  // from_chars takes no leading plus sign, so it is skipped here. A lone "+" is kept and fails
  // below. The token is never empty, since split drops empty parts.
  if (*begin == '+' && token.size() > 1) ++begin;
  Value v;
  std::from_chars_result r{};
  switch (c.kind) {
    case Kind::floating:
      r = std::from_chars(begin, end, v.floating, std::chars_format::general);
      break;
    case Kind::signed_integer:
      r = std::from_chars(begin, end, v.signed_value, 10);
      // The number was read as 64 bits, so the narrower type is checked here: 200 for a B branch
      // parses but exceeds 127, and is treated as out of range.
      if (r.ec == std::errc() &&
          (v.signed_value < c.min || v.signed_value > static_cast<std::int64_t>(c.max)))
        r.ec = std::errc::result_out_of_range;
      break;
    case Kind::unsigned_integer:
      r = std::from_chars(begin, end, v.unsigned_value, 10);
      if (r.ec == std::errc() && v.unsigned_value > c.max) r.ec = std::errc::result_out_of_range;
      break;
    case Kind::boolean:
      // Compares the whole token, so "+1" and "true" are refused. from_chars is not called, hence
      // r.ptr is set by hand to pass the check below.
      if (token != "0" && token != "1") r.ec = std::errc::invalid_argument;
      v.signed_value = token == "1";
      r.ptr = end;
      break;
  }
  // The token must be used up to its end: "1.5" on an integer branch stops at the point and fails,
  // although the 1 was read.
  if (r.ec != std::errc() || r.ptr != end)
    fail(line, "value '" + std::string(token) + "' of branch " + c.name + " does not fit type " +
                   letter_of(c.type));
  return v;
}

// The argument's type picks the overload of the writer's set. Integers go in as 64-bit values
// whatever the width of the branch, which relies on the range check in parse_value.
void set(root_writer::TreeFileWriter& writer, std::size_t branch, const Column& c, const Value& v) {
  switch (c.kind) {
    case Kind::floating:
      if (c.type == LeafType::float32) {
        writer.set(branch, static_cast<float>(v.floating));
      } else {
        writer.set(branch, v.floating);
      }
      break;
    case Kind::signed_integer:
      writer.set(branch, v.signed_value);
      break;
    case Kind::unsigned_integer:
      writer.set(branch, v.unsigned_value);
      break;
    case Kind::boolean:
      writer.set(branch, v.signed_value != 0);
      break;
  }
}

}  // namespace

void write_tree_file(const std::filesystem::path& path, const std::string& text,
                     const TreeFixtureOptions& options) {
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
  bool described = false;
  std::size_t number = 0;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A final newline leaves `rest` empty and so adds no extra line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Blank and comment lines are counted too, so that the number in an error message matches the
    // text.
    ++number;
    if (is_blank_or_comment(line)) continue;
    if (!described) {
      columns = parse_description(line, number);
      described = true;
      continue;
    }
    const auto tokens = split(line, is_blank);
    if (tokens.size() != columns.size())
      fail(number, "expected " + std::to_string(columns.size()) + " values, found " +
                       std::to_string(tokens.size()));
    std::vector<Value> row;
    for (std::size_t i = 0; i < tokens.size(); ++i)
      row.push_back(parse_value(tokens[i], columns[i], number));
    rows.push_back(std::move(row));
  }
  if (!described) throw std::invalid_argument("tree fixture: no branch description");

  std::vector<root_writer::BranchDefinition> branches;
  for (const auto& c : columns) branches.push_back({c.name, c.type});
  root_writer::WriterOptions w;
  w.file_name = path.filename().string();
  w.tree_title = options.tree;
  w.compression = options.zlib ? root_writer::Compression{root_writer::Algorithm::zlib, 1}
                               : root_writer::Compression{root_writer::Algorithm::none, 0};
  w.compression_threads = 0;  // on this thread: fixtures are small
  w.basket_bytes = options.basket_bytes;
  MemorySink sink;
  root_writer::TreeFileWriter writer(sink, options.tree, branches, w);
  // The parsed rows are replayed as a block: 2 rows with repeat 3 give 6 entries in the order 1,
  // 2, 1, 2, 1, 2. Each branch is set before end_entry closes the entry.
  for (std::int64_t pass = 0; pass < options.repeat; ++pass) {
    for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) set(writer, i, columns[i], row[i]);
      writer.end_entry();
    }
  }
  writer.close();

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
  // Closed before the check, so that a failure while flushing the last bytes is reported too.
  out.close();
  if (!out) throw std::runtime_error("cannot write tree fixture " + path.string());
}

std::filesystem::path write_tree(const TempDir& dir, const std::string& name,
                                 const std::string& text, const TreeFixtureOptions& options) {
  const auto path = dir.path() / name;
  write_tree_file(path, text, options);
  return path;
}

// Thirty entries with counts easy to check by hand. The fourth value is 1 in none of the ten rows
// starting with 5, in all ten starting with 15, and in five of the ten starting with 25, where i
// is even.
std::string counted_tree() {
  std::string text = kSampleBranches;
  for (int i = 0; i < 10; ++i) text += "5 1 0 0 7\n";
  for (int i = 0; i < 10; ++i) text += "15 1 0 1 7\n";
  for (int i = 0; i < 10; ++i) text += (i % 2 == 0) ? "25 1 0 1 3\n" : "25 1 0 0 3\n";
  return text;
}

// Each row depends only on i, so the texts for (10, 0) and (10, 10) together hold the rows of (20,
// 0). For i = 4: 148 % 80 - 5 = 63, 52 % 33 / 10 = 1.9, 28 % 3 = 1 gives passed 1, and an even i
// not divisible by 5 gives flange 3.
std::string varied_tree(int n, int seed) {
  std::string text = kSampleBranches;
  for (int i = seed; i < seed + n; ++i) {
    // Runs from -5 to 74 for i from 0 up, past both ends of the 0 to 70 in write_varied_settings.
    const int energy = (i * 37) % 80 - 5;
    const double theta = (i * 13) % 33 / 10.0;
    const int passed = (i * 7) % 3 != 0 ? 1 : 0;
    // Every fifth row gets flange 0, which the settings below do not list.
    const int flange = i % 5 == 0 ? 0 : (i % 2 == 0 ? 3 : 7);
    text += std::to_string(energy) + " " + std::to_string(theta) + " 0 " + std::to_string(passed) +
            " " + std::to_string(flange) + "\n";
  }
  return text;
}

void write_varied_settings(const TempDir& dir) {
  dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
  dir.write("eff.txt",
            "Efficiency Eff Energy 7 0 70 FullEnergy\n"
            "Efficiency Angle Theta 4 0 3.2 FullEnergy\n");
}

std::filesystem::path write_long_tree(const TempDir& dir, const std::string& name) {
  TreeFixtureOptions options;
  options.zlib = true;
  // One row is parsed once and written two million times, so the size comes from repeat and not
  // from a huge text. Identical entries compress well, which keeps the file small.
  options.repeat = 2000000;
  return write_tree(dir, name, std::string(kSampleBranches) + "5 1 0 0 7\n", options);
}

}  // namespace testing_support
