/*
 * Reads results tables from CSV or ROOT files, checks that they describe the same bins and adds
 * them into one table. merge_results_files drives this: read_results picks the reader,
 * attach_weight_sums and attach_x_sums bring in the exact sums of a part's slice record,
 * add_counts adds the part to the running sum, and set_efficiency runs on the merged rows at the
 * end. Rows are matched by position, so their order must agree between parts. definitions_of and
 * check_definitions then work on the merged table. A mismatch throws Error naming the file and the
 * place.
 */
#include "ResultsMerge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "ClopperPearson.h"
#include "DetectorConfiguration.h"
#include "EfficiencyHistogram.h"
#include "Errors.h"
#include "PartLines.h"
#include "ResultsRootParts.h"
#include "SliceRecord.h"
#include "TextFields.h"

namespace qel {

namespace {

// The name, the flange, two bin edges, total, passed, the efficiency and its two errors. parse_row
// adds the optional columns to this number.
constexpr std::size_t kFields = 9;
// A results line holds nine short fields (ten with the interval column) and a name from a settings
// line; a longer line is not a results file, and is not held in memory.
constexpr std::size_t kMaxLine = 2 * kMaxSettingsLine;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// At most `limit` bytes of `text`, quoted, unprintable bytes shown as '?': a
// binary file's first line stays readable in a message.
std::string shown(const std::string& text, std::size_t limit = 60) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size() && i < limit; ++i)
    out += (text[i] >= 0x20 && text[i] < 0x7f) ? text[i] : '?';
  if (text.size() > limit) out += "...";
  return out + "'";
}

// Tells -0 from 0, which == takes as equal. A NaN matches nothing, not even itself.
bool same_bits(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

std::string bin_text(const ResultRow& row) {
  const std::string x = "[" + number_text(row.bin_low) + ", " + number_text(row.bin_high) + ")";
  if (!row.two_d) return x;
  return x + " × [" + number_text(row.y_low) + ", " + number_text(row.y_high) + ")";
}

std::string block_text(const ResultRow& row) {
  const std::string text = "efficiency '" + row.name + "', flange " + row.flange;
  return row.crystal.empty() ? text : text + ", crystal " + row.crystal;
}

// Where row i of `table` stands, for messages: the line of a CSV file, the
// histogram of a ROOT file (just the file past its last row).
std::string place(const ResultsTable& table, std::size_t i) {
  if (table.objects.empty()) return table.file + ":" + std::to_string(i + 2);
  if (i < table.objects.size()) return table.file + ": histogram '" + table.objects[i] + "'";
  return table.file;
}

std::string end_text(const ResultsTable& table, std::size_t i) {
  if (table.objects.empty()) return "which ends before line " + std::to_string(i + 2);
  return "which ends before it";
}

// The branches `part` tells for an efficiency must be those `sum` knows: the
// same name, bins and flanges over another branch are other definitions.
void check_branches(const ResultsTable& sum, const ResultsTable& part) {
  for (const auto& [name, b] : part.branches) {
    const auto known = sum.branches.find(name);
    // An efficiency whose branches the sum does not know yet passes here; add_counts takes them
    // over once its checks are done.
    if (known == sum.branches.end()) continue;
    const EfficiencyBranches& k = known->second;
    for (const auto& [what, mine, theirs] :
         {std::tuple<const char*, const std::string&, const std::string&>{"x branch", b.x_branch,
                                                                          k.x_branch},
          {"y branch", b.y_branch, k.y_branch},
          {"passed branch", b.passed_branch, k.passed_branch}}) {
      // A branch that either side leaves empty is not compared. The weight and the selection below
      // are, so there an empty text against a filled one is a mismatch.
      if (mine.empty() || theirs.empty() || mine == theirs) continue;
      throw Error(part.file + ": efficiency '" + name + "' has the " + what + " '" + mine +
                  "' where " + k.file + " has '" + theirs +
                  "': the files come from other efficiency definitions");
    }
    if (b.weight != k.weight)
      throw Error(part.file + ": efficiency '" + name + "' has the weight '" + b.weight +
                  "' where " + k.file + " has '" + k.weight +
                  "': the files come from other efficiency definitions");
    // Both titles tell the selection, none included.
    if (b.selection != k.selection)
      throw Error(part.file + ": efficiency '" + name + "' has the selection '" + b.selection +
                  "' where " + k.file + " has '" + k.selection +
                  "': the files come from other efficiency definitions");
  }
}

bool read_line(std::istream& in, std::string& line, bool& ended, const std::string& where) {
  return read_part_line(in, line, ended, kMaxLine, where, "results file");
}

// Returns at least one field: an empty line gives one empty field, and "a,,b" gives three. There
// is no quoting, so a comma always separates.
std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    // Without a further comma the length is npos - start, which is no less than what remains, and
    // substr cuts it at the end of the line: that is the last field.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The parsers of one row's fields; `where` is "<file>:<line>: ".
class FieldReader {
 public:
  explicit FieldReader(std::string where) : where_(std::move(where)) {}

  [[noreturn]] void fail(const std::string& what) const { throw Error(where_ + what); }

  // A number as qelefficiency writes it: the shortest form that reads back the same.
  double number(const char* field, const std::string& text) const {
    // Infinities are let through, because the underflow and overflow rows have them as edges;
    // callers that need a finite number test for it themselves.
    const auto value = parse_double(text);
    if (!value || std::isnan(*value))
      fail(std::string(field) + " " + shown(text) + " is not a number");
    // Writing the value again must give the same text, so a longer spelling such as 0.50 for 0.5
    // is refused although it parses.
    if (number_text(*value) != text)
      fail(std::string(field) + " " + shown(text) + " is not written as qelefficiency writes " +
           number_text(*value));
    return *value;
  }

  std::uint64_t count(const char* field, const std::string& text) const {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Reaching the end tells a number that is only too large from one with other text behind it:
    // 18446744073709551616, one above the largest 64-bit count, gets this message, and the same
    // digits followed by "x" get the next one.
    if (result.ec == std::errc::result_out_of_range && result.ptr == end)
      fail(std::string(field) + " " + shown(text) + " does not fit in 64 bits");
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
      fail(std::string(field) + " " + shown(text) + " is not a whole number");
    // from_chars accepts leading zeros, so "007" reads as 7 and is refused only here.
    if (number_text(value) != text)
      fail(std::string(field) + " " + shown(text) + " is not written as qelefficiency writes " +
           number_text(value));
    return value;
  }

 private:
  std::string where_;
};

// Whether `text` is a count as qelefficiency writes one.
bool count_text(const std::string& text) {
  // The largest 64-bit count, 18446744073709551615, has 20 digits. Some other texts of 20 digits
  // are larger still; this test lets them pass and FieldReader::count refuses them.
  return !text.empty() && text.size() <= 20 &&
         text.find_first_not_of("0123456789") == std::string::npos &&
         (text == "0" || text[0] != '0');
}

// The mean columns' fields of a row (the last two): empty, or a number as
// qelefficiency writes it inside the row's bin.
void parse_means(ResultRow& row, const std::string& mean, const std::string& mean_passed,
                 const FieldReader& reader) {
  for (const auto& [name, text, target] :
       {std::tuple<const char*, const std::string&, std::optional<double>&>{"x_mean", mean,
                                                                            row.x_mean},
        {"x_mean_passed", mean_passed, row.x_mean_passed}}) {
    if (text.empty()) continue;
    const double value = reader.number(name, text);
    // A mean equal to bin_high passes, although the bin leaves that edge out. The test for
    // infinity is needed for the outer rows: in [10, inf) the value inf would satisfy both bounds.
    if (!(value >= row.bin_low && value <= row.bin_high) || std::isinf(value))
      reader.fail(std::string(name) + " " + text + " is not inside the row's bin " + "[" +
                  number_text(row.bin_low) + ", " + number_text(row.bin_high) + ")");
    // target is a reference held by the tuple, so this sets row.x_mean or row.x_mean_passed
    // itself.
    target = value;
  }
}

// Takes the optional columns off from the right, means first and then y's edges, so that the
// interval becomes the last field and the fixed columns keep their indices. `written` is null for
// a table of plain counts; for a weighted one it receives the texts of total, passed and their two
// sumw2 columns.
ResultRow parse_row(const std::string& whole, const FieldReader& reader, bool crystal_column,
                    std::array<std::string, 4>* written, bool with_interval, bool with_y,
                    bool with_means) {
  std::string line = whole;
  std::string means[2];
  if (with_means) {
    // The mean columns end the line: taken off, the rest reads as before.
    for (int i = 1; i >= 0; --i) {
      // The loop runs from 1 down to 0 because x_mean_passed is the last column and x_mean stands
      // before it.
      const std::size_t comma = line.rfind(',');
      if (comma == std::string::npos)
        reader.fail("expected the columns x_mean and x_mean_passed at the end of " + shown(whole));
      means[i] = line.substr(comma + 1);
      line.resize(comma);
    }
  }
  auto f = split_fields(line);
  // A weighted table with crystal, interval and y columns needs 9 + 2 + 1 + 1 + 2 = 15 fields
  // here. The message adds the two means already taken off, so that it speaks of the line as it
  // stands in the file.
  const std::size_t fields = kFields + (written != nullptr ? 2 : 0) + (crystal_column ? 1 : 0) +
                             (with_interval ? 1 : 0) + (with_y ? 2 : 0);
  if (f.size() != fields)
    reader.fail("expected " + std::to_string(fields + (with_means ? 2 : 0)) +
                " comma-separated fields, found " +
                std::to_string(f.size() + (with_means ? 2 : 0)) + ": " + shown(whole));
  ResultRow row;
  if (with_y) {
    // y's edges, the last two fields: both empty on a row of a one-variable efficiency.
    const std::string y_low = f[f.size() - 2], y_high = f.back();
    // The edges were copied out above because this drops their fields. It also leaves the
    // interval, when there is one, at f.back(), where it is read below.
    f.resize(f.size() - 2);
    // When just one of the two is empty the row still counts as two-dimensional, and number()
    // refuses the empty edge.
    if (!y_low.empty() || !y_high.empty()) {
      row.two_d = true;
      row.y_low = reader.number("y_low", y_low);
      row.y_high = reader.number("y_high", y_high);
      if (!(row.y_low < row.y_high))
        reader.fail("y_low " + y_low + " is not below y_high " + y_high);
    }
  }
  row.name = f[0];
  if (with_interval) {
    const std::string& text = f.back();
    const auto interval = read_description(text);
    if (!interval)
      reader.fail("interval " + shown(text) +
                  " is not an interval as qelefficiency writes it ('<method> <level>', as "
                  "'jeffreys 0.9')");
    row.interval = *interval;
  }
  if (row.name.empty()) reader.fail("the efficiency name is empty");
  row.flange = f[1];
  if (row.flange != "all") {
    // The comparison with std::to_string refuses a second spelling such as "07". add_counts
    // compares flanges as text, so "07" and "7" would otherwise pass as different flanges.
    const auto flange = parse_int(row.flange);
    if (!flange || *flange < kFirstFlange || *flange > kLastFlange ||
        std::to_string(*flange) != row.flange)
      reader.fail("flange " + shown(row.flange) + " is neither 'all' nor a flange from 1 to 18");
  }
  if (crystal_column) {
    // Index 9 in a table of counts and 11 in a weighted one, where the two sumw2 columns come
    // first.
    row.crystal = f[kFields + (written != nullptr ? 2 : 0)];
    if (!row.crystal.empty() &&
        (row.crystal.size() != 1 || row.crystal[0] < '0' || row.crystal[0] >= '0' + kCrystals))
      reader.fail("crystal " + shown(row.crystal) + " is neither empty nor a crystal from 0 to 3");
    if (!row.crystal.empty() && row.flange == "all")
      reader.fail("crystal " + row.crystal + " on a row of the whole array (flange all)");
  }
  row.bin_low = reader.number("bin_low", f[2]);
  row.bin_high = reader.number("bin_high", f[3]);
  if (!(row.bin_low < row.bin_high))
    reader.fail("bin_low " + f[2] + " is not below bin_high " + f[3]);
  // Comes after the edges are set, since the means are checked against them.
  parse_means(row, means[0], means[1], reader);
  if (written != nullptr) {
    *written = {f[4], f[5], f[9], f[10]};
    // Sums of weights are checked against the exact sums of the slice record,
    // which the efficiency and interval are recomputed from.
    const char* names[] = {"total", "passed", "total_sumw2", "passed_sumw2"};
    // A count skips number(), which could refuse a long one: a double cannot hold all the digits
    // of 18446744073709551615 and would be written back differently. Other text must be a number
    // that is not negative.
    for (std::size_t i = 0; i < 4; ++i)
      if (!count_text((*written)[i]) && reader.number(names[i], (*written)[i]) < 0)
        reader.fail(std::string(names[i]) + " " + (*written)[i] + " is negative");
    // Sums that are not whole numbers cannot go into the integer counts. Such a row returns before
    // its efficiency and error fields are looked at.
    if (!count_text(f[4]) || !count_text(f[5])) return row;
  }
  row.total = reader.count("total", f[4]);
  row.passed = reader.count("passed", f[5]);
  if (row.passed > row.total) reader.fail("passed " + f[5] + " is above total " + f[4]);

  // Without entries there is no ratio to compare with, so the row must leave the three fields
  // empty and is done before passed / total is needed.
  if (row.total == 0) {
    if (!f[6].empty() || !f[7].empty() || !f[8].empty())
      reader.fail("a bin without entries has efficiency fields " +
                  shown(f[6] + "," + f[7] + "," + f[8]) + "; they must be empty");
    return row;
  }
  // The interval is worked out once, for the merged file: some bins take long.
  const std::string expected = number_text(efficiency_ratio(row.passed, row.total));
  if (f[6] != expected)
    reader.fail("efficiency " + shown(f[6]) + " is not passed / total = " + f[5] + " / " + f[4] +
                " = " + expected);
  // The interval is recomputed for the merged file; here it need only be a
  // written distance, not a blank or a word.
  // Only a prior can put the interval beside passed / total, not around it.
  const bool may_exclude = is_bayesian(row.interval.method);
  for (const auto& [name, index] :
       {std::pair<const char*, int>{"error_low", 7}, {"error_high", 8}}) {
    // number() stands first in the condition so that the text is checked even where a negative
    // distance is allowed.
    if (reader.number(name, f[static_cast<std::size_t>(index)]) < 0 && !may_exclude)
      reader.fail(std::string(name) + " " + f[static_cast<std::size_t>(index)] + " is negative");
  }
  return row;
}

// A row follows `previous` in its file: it continues the block (same efficiency
// and flange, the next bin) or, after an overflow row, starts one at -inf.
// A two-dimensional block is rows of cells, y outer: each row of cells runs
// over x from -inf to inf and the next starts where its y ends; a row of cells
// past the first must have the first's x edges (`above`, the cell one row of
// cells back, null in the first).
void check_sequence(const ResultRow* previous, const ResultRow& row, const FieldReader& reader,
                    const ResultRow* above = nullptr) {
  // In a two-variable block, reaching inf in x ends only a row of cells; the block itself ends
  // when y has reached inf as well. The very first row of a file counts as following a finished
  // block.
  const bool block_ends =
      previous == nullptr ||
      (previous->bin_high == kInfinity && (!previous->two_d || previous->y_high == kInfinity));
  if (block_ends) {
    if (row.bin_low != -kInfinity)
      reader.fail(block_text(row) + " starts with bin " + bin_text(row) +
                  "; each efficiency and flange starts with the underflow, from -inf");
    if (row.two_d && row.y_low != -kInfinity)
      reader.fail(block_text(row) + " starts with cell " + bin_text(row) +
                  "; each two-variable efficiency and flange starts with y's underflow, from -inf");
    return;
  }
  // From here on `previous` exists and its block is unfinished, so the row must belong to the same
  // efficiency, flange and crystal.
  if (row.name != previous->name || row.flange != previous->flange ||
      row.crystal != previous->crystal)
    reader.fail(block_text(row) + " starts before " + block_text(*previous) +
                " reaches its overflow row (its last bin is " + bin_text(*previous) + ")");
  if (previous->two_d != row.two_d)
    reader.fail(block_text(row) + " mixes cells of two variables with bins of one");
  if (row.two_d) {
    const bool next_row = previous->bin_high == kInfinity;
    // After x's overflow the next cell goes back to -inf in x and starts in y where the last one
    // ended; otherwise both y edges stay. So [5, inf) × [0, 1) is followed by a cell that starts
    // at -inf in x and at 1 in y.
    if (next_row
            ? row.bin_low != -kInfinity || !same_bits(row.y_low, previous->y_high)
            : !same_bits(row.y_low, previous->y_low) || !same_bits(row.y_high, previous->y_high))
      reader.fail("cell " + bin_text(row) + " of " + block_text(row) +
                  " does not follow the previous row's cell " + bin_text(*previous) +
                  " (cells run over x, then on to y's next bin)");
    if (above != nullptr &&
        (!same_bits(row.bin_low, above->bin_low) || !same_bits(row.bin_high, above->bin_high)))
      reader.fail("cell " + bin_text(row) + " of " + block_text(row) +
                  " has other x edges than the cell below it, " + bin_text(*above));
    // The first cell of a new row of cells starts at -inf while the previous one ended at inf, so
    // the test below, which chains the x edges, must not see it.
    if (next_row) return;
  }
  // With a start at -inf and an end at inf, this leaves neither a gap nor an overlap between the
  // bins of a block.
  if (!same_bits(row.bin_low, previous->bin_high))
    reader.fail("bin " + bin_text(row) + " of " + block_text(row) +
                " does not follow the previous row's bin " + bin_text(*previous));
}

}  // namespace

// Reads the header, cuts its optional columns off from the right, and parses each row with the
// flags found there. The stream must stand at the first byte, since the line numbers in messages
// count from it.
ResultsTable parse_results(std::istream& in, const std::string& file) {
  ResultsTable table;
  table.file = file;
  std::string line;
  bool ended = false;
  std::size_t number = 1;
  // Reads `number` by reference, so each call names the line that is current at that moment.
  const auto where = [&] { return file + ":" + std::to_string(number) + ": "; };

  if (!read_line(in, line, ended, where()))
    throw Error(where() + "empty; expected the header '" + kResultsHeader + "'");
  // The weighted columns, then the crystal column, each when there are; the
  // interval column, when there is one, comes next; y's columns, when there
  // are, after it, and the mean columns (results written before there were
  // means have none) last.
  const std::string means_column = kMeanColumns;
  // The length is tested before the subtraction, which would wrap around for a line shorter than
  // the column names. The tests for y's columns and the interval do the same.
  table.means_columns =
      line.size() > means_column.size() &&
      line.compare(line.size() - means_column.size(), means_column.size(), means_column) == 0;
  // Each group is cut off before the next is looked for, so the columns are recognised in this one
  // order only. A group out of place stays in the line and fails the comparison below.
  if (table.means_columns) line.resize(line.size() - means_column.size());
  const std::string y_columns = kYColumns;
  const bool with_y =
      line.size() > y_columns.size() &&
      line.compare(line.size() - y_columns.size(), y_columns.size(), y_columns) == 0;
  if (with_y) line.resize(line.size() - y_columns.size());
  const std::string interval_column = std::string(",") + kIntervalColumn;
  const bool with_interval = line.size() > interval_column.size() &&
                             line.compare(line.size() - interval_column.size(),
                                          interval_column.size(), interval_column) == 0;
  if (with_interval) line.resize(line.size() - interval_column.size());
  const std::string weighted = std::string(kResultsHeader) + kWeightedColumns;
  const std::string crystal = std::string(",") + kCrystalColumn;
  // What is left must be one of four headers: the plain one, the weighted one, or either of them
  // with the crystal column.
  table.weighted = line == weighted || line == weighted + crystal;
  table.crystal_column = line == kResultsHeader + crystal || line == weighted + crystal;
  if (line != kResultsHeader && !table.weighted && !table.crystal_column)
    throw Error(where() + "expected the header '" + kResultsHeader + "', found " +
                shown(line, 2 * std::strlen(kResultsHeader)));
  // Tested after the header's text, so that a file of another kind is reported as such and not as
  // truncated.
  if (!ended) throw Error(where() + "the file ends inside its header line: truncated");

  // block_begin is the index of the first cell of the current row of cells, and row_cells is the
  // number of cells in such a row, 0 until the first row reaches x's overflow.
  std::size_t block_begin = 0, row_cells = 0;  // of the two-variable block being read
  // `number` goes up before the read, so a line that is too long is reported under its own number.
  // After the loop it stands one past the last line, where the missing rows would begin.
  while (++number, read_line(in, line, ended, where())) {
    const FieldReader reader(where());
    if (!ended) reader.fail("the last line has no end of line: the file is truncated");
    // Added before parse_row fills it, so that written[i] belongs to rows[i]; attach_weight_sums
    // relies on this.
    if (table.weighted) table.written.emplace_back();
    ResultRow row = parse_row(line, reader, table.crystal_column,
                              table.weighted ? &table.written.back() : nullptr, with_interval,
                              with_y, table.means_columns);
    // The cell one row of cells back in a two-variable block, whose x edges this one repeats.
    const ResultRow* above = nullptr;
    if (row.two_d && row.bin_low == -kInfinity) {
      block_begin = table.rows.size();
      if (row.y_low == -kInfinity) row_cells = 0;
    }
    // The row is not in the table yet, hence the + 1: if the cells -inf to 0, 0 to 1 and 1 to inf
    // begin at index 0, the last one finds two rows stored and row_cells becomes 3.
    if (row.two_d && row_cells == 0 && row.bin_high == kInfinity)
      row_cells = table.rows.size() - block_begin + 1;
    // rows.size() is the index this cell will get, so with 3 cells in a row, cell 7 is compared
    // with cell 4. The first row of cells has nothing to compare with.
    if (row.two_d && row.y_low != -kInfinity && row_cells > 0 && table.rows.size() >= row_cells)
      above = &table.rows[table.rows.size() - row_cells];
    // Must come before the push_back, which empties `row` and may move the stored rows that both
    // pointers refer to.
    check_sequence(table.rows.empty() ? nullptr : &table.rows.back(), row, reader, above);
    table.rows.push_back(std::move(row));
  }
  if (table.rows.empty()) throw Error(where() + "no rows after the header: the file is truncated");
  // check_sequence only looks back from a row that is there, so a file cut off cleanly between two
  // lines is noticed here, by a last block that never reached inf.
  const ResultRow& last = table.rows.back();
  if (last.bin_high != kInfinity)
    throw Error(where() + "the file ends inside " + block_text(last) + ", after bin " +
                bin_text(last) + " (no overflow row up to inf): truncated");
  // A two-variable block ends with y's overflow row of cells too.
  if (last.two_d && last.y_high != kInfinity)
    throw Error(where() + "the file ends inside " + block_text(last) + ", after cell " +
                bin_text(last) + " (no row of cells of y's overflow, up to inf): truncated");
  return table;
}

ResultsTable read_results(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open results file: " + std::strerror(errno));
  // Opening a directory as a stream can succeed on some systems and fail only when it is read, so
  // it is tested for separately.
  if (std::filesystem::is_directory(path))
    throw Error(path + ": cannot open results file: " + std::strerror(EISDIR));
  // Told apart by content, as qelefficiency tells its inputs apart: every ROOT
  // file begins with "root", which no results CSV does (its header does not).
  char magic[4] = {};
  in.read(magic, sizeof magic);
  if (in.gcount() == sizeof magic && std::string(magic, sizeof magic) == "root") {
    in.close();
    return read_root_results(path);
  }
  // A file shorter than four bytes leaves the stream in a failed state, in which seekg would do
  // nothing; clearing comes first so that the parser starts at byte 0.
  in.clear();
  in.seekg(0);
  return parse_results(in, path);
}

// Walks the rows and the record's sums side by side, which needs the record's row numbers in
// rising order. An entry that is repeated or out of order keeps `next` from moving on, and one of
// the errors below follows. table.written must hold an entry for each row.
void attach_weight_sums(ResultsTable& table, const std::string& record_path) {
  struct stat status;
  if (stat(record_path.c_str(), &status) != 0)
    throw Error(table.file + ": holds sums of weights but no slice record " + record_path +
                " is beside it with their exact sums; a weighted part is merged only from the "
                "exact sums of its record (written by a run given --first or --limit): rerun "
                "its slice");
  const SliceRecord record = read_slice_record(record_path);
  std::size_t next = 0;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    ResultRow& row = table.rows[i];
    const std::string where = place(table, i) + ": " + block_text(row) + ", bin " + bin_text(row);
    const bool recorded = next < record.sums.size() && record.sums[next].first == i;
    if (recorded) {
      // The exact sums now stand for the row, so the counts read from its text are set to 0 and
      // add_counts adds nothing for them.
      row.weights = record.sums[next++].second;
      row.total = row.passed = 0;
    }
    // Compares with the texts kept from the CSV. A row that the record does not list passes too if
    // its counts alone give the same texts; only then can it do without exact sums.
    if (row_sum_texts(row) == table.written[i]) continue;
    if (!recorded)
      throw Error(where + ": holds sums of weights that " + record_path +
                  " gives no exact sums of; a weighted part is merged only from the exact sums "
                  "of its record: rerun its slice");
    throw Error(record_path + ": the exact sums of row " + std::to_string(i) + " do not round to " +
                where + ": the record is not this part's");
  }
  // Entries left over name a row that the table lacks or that was already passed.
  if (next < record.sums.size())
    throw Error(record_path + ": exact sums of row " + std::to_string(record.sums[next].first) +
                ", which " + table.file + " does not have: the record is not this part's");
}

// Gives the bins of a table their exact sums of x and derives the means from them. As in
// attach_weight_sums, the record's row numbers must rise.
void attach_x_sums(ResultsTable& table, const SliceRecord& record) {
  // The rows then stay without x_sums, and add_counts empties the merged means because of it.
  if (!record.means) return;
  std::size_t next = 0;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    ResultRow& row = table.rows[i];
    const bool recorded = next < record.x_sums.size() && record.x_sums[next].first == i;
    const bool binned = row.binned();
    if (recorded && !binned) {
      // Serves the message only: x is named when one of its edges is infinite and y otherwise, and
      // an infinite lower edge means the underflow. The cell [0, 1) × [5, inf) is reported as the
      // y overflow.
      const bool in_x = !std::isfinite(row.bin_low) || !std::isfinite(row.bin_high);
      const double low = in_x ? row.bin_low : row.y_low;
      throw Error(record.file + ": exact sums of x for row " + std::to_string(i) + ", " +
                  place(table, i) + ", which is no bin but the " + (in_x ? "" : "y ") +
                  (std::isinf(low) ? "underflow" : "overflow") + ": the record is not this part's");
    }
    if (!binned) continue;
    // Copied first, because set_x_means works on these same fields and the written values are
    // still needed for the comparison.
    const auto written_mean = row.x_mean, written_passed = row.x_mean_passed;
    // A bin that the record does not list gets sums of zero and not a missing value: run_merge
    // lists only sums that are not zero. A missing value would make add_counts drop the means of
    // this bin.
    row.x_sums = recorded ? record.x_sums[next++].second : XSums{};
    set_x_means(row);
    // A CSV part's written means must be those of its record's sums.
    if (!table.means_columns) continue;
    // Two empty means agree; an empty one and a written one do not.
    const auto same = [](const std::optional<double>& a, const std::optional<double>& b) {
      return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
    };
    if (!same(row.x_mean, written_mean) || !same(row.x_mean_passed, written_passed))
      throw Error(record.file + ": the exact sums of x of row " + std::to_string(i) +
                  " do not give the means of " + place(table, i) +
                  ": the record is not this part's");
  }
  if (next < record.x_sums.size())
    throw Error(record.file + ": exact sums of x of row " +
                std::to_string(record.x_sums[next].first) + ", which " + table.file +
                " does not have: the record is not this part's");
}

// Compares and adds rows by index, so both tables must list the same blocks and bins in the same
// order. The efficiency and its errors in `sum` are not renewed here; merge_results_files does
// that after the last part.
void add_counts(ResultsTable& sum, const ResultsTable& part) {
  // Every row is checked before any is added, so that a refusal leaves `sum` whole.
  if (sum.objects.empty() && part.objects.empty() && sum.crystal_column != part.crystal_column) {
    // Only two CSV tables are held to the same columns. With a ROOT table on either side, the
    // crystals are compared row by row below.
    const ResultsTable& with = sum.crystal_column ? sum : part;
    const ResultsTable& without = sum.crystal_column ? part : sum;
    throw Error(part.file + ": " + with.file + " has a crystal column and " + without.file +
                " has none: the files were counted with other crystal settings (--crystal)");
  }
  // The longer table sets the range, so that a row too few or too many is noticed. Once this loop
  // is through, both tables have the same number of rows, which the adding loop needs.
  const std::size_t rows = std::max(sum.rows.size(), part.rows.size());
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string where = place(part, i) + ": ";
    const std::string reference = place(sum, i);
    if (i >= sum.rows.size())
      throw Error(where + block_text(part.rows[i]) + ", bin " + bin_text(part.rows[i]) +
                  " is not in " + sum.file + ", " + end_text(sum, i) +
                  ": the files come from other efficiency definitions or flanges");
    const ResultRow& s = sum.rows[i];
    if (i >= part.rows.size())
      throw Error(where + "the file ends where " + reference + " goes on with " + block_text(s) +
                  ", bin " + bin_text(s) +
                  ": the files come from other efficiency "
                  "definitions or flanges");
    const ResultRow& p = part.rows[i];
    if (p.name != s.name)
      throw Error(where + "efficiency '" + p.name + "' where " + reference + " has '" + s.name +
                  "': the files come from other efficiency definitions");
    if (p.flange != s.flange)
      throw Error(where + "flange " + p.flange + " of efficiency '" + p.name + "' where " +
                  reference + " has flange " + s.flange + ": the files list other flanges");
    if (p.crystal != s.crystal)
      throw Error(where + block_text(p) + " where " + reference + " has " + block_text(s) +
                  ": the files were counted with other crystal settings");
    if (!same_bits(p.bin_low, s.bin_low) || !same_bits(p.bin_high, s.bin_high) ||
        p.two_d != s.two_d || !same_bits(p.y_low, s.y_low) || !same_bits(p.y_high, s.y_high))
      throw Error(where + "bin " + bin_text(p) + " of " + block_text(p) + " where " + reference +
                  " has bin " + bin_text(s) + ": the files have other bins");
    // Both rows have weights or neither has: the adding loop reads p.weights wherever s.weights is
    // set.
    if (p.weights.has_value() != s.weights.has_value())
      throw Error(where + block_text(p) +
                  (p.weights ? " is weighted where " + reference + " is not"
                             : " is not weighted where " + reference + " is") +
                  ": the files come from other efficiency definitions");
    if (p.interval != s.interval)
      throw Error(where + block_text(p) + ", bin " + bin_text(p) + " has intervals '" +
                  describe(p.interval) + "' where " + reference + " has '" + describe(s.interval) +
                  "': the parts were computed with other intervals; merge parts run with the "
                  "same --interval and --level");
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Tested by subtraction because the sum itself would wrap around: if s.total is 5 below the
    // maximum, a p.total of 6 is refused and 5 is still added.
    if (p.total > kMax - s.total)
      throw Error(where + "total " + number_text(p.total) + " of " + block_text(p) + ", bin " +
                  bin_text(p) + " added to " + number_text(s.total) + " overflows 64 bits");
  }
  check_branches(sum, part);
  for (const auto& [what, mine, theirs] :
       {std::tuple<const char*, const std::string&, const std::string&>{"flange", part.flange_term,
                                                                        sum.flange_term},
        {"crystal", part.crystal_term, sum.crystal_term}}) {
    // A CSV part tells no terms, so it agrees with any. Two terms that are both given must be the
    // same text.
    if (mine.empty() || theirs.empty() || mine == theirs) continue;
    throw Error(part.file + ": its " + what + "s are given by '" + mine + "' where " + sum.file +
                "'s are given by '" + theirs + "': the files were counted with other --" + what +
                " settings");
  }
  // The first part that tells a term supplies it, and later parts are then compared with it. A CSV
  // given first therefore does not hide what a ROOT part's titles tell.
  if (sum.flange_term.empty()) sum.flange_term = part.flange_term;
  if (sum.crystal_term.empty()) sum.crystal_term = part.crystal_term;
  // emplace leaves an entry that is already there alone, so the branches and the file named in
  // messages are those of the first part that told them.
  for (const auto& [name, b] : part.branches) sum.branches.emplace(name, b);
  sum.crystal_column = sum.crystal_column || part.crystal_column;
  for (std::size_t i = 0; i < rows; ++i) {
    ResultRow& s = sum.rows[i];
    const ResultRow& p = part.rows[i];
    s.total += p.total;
    s.passed += p.passed;
    // Means are merged from exact sums only: a part without them leaves none.
    if (s.x_sums && p.x_sums) {
      s.x_sums->total += p.x_sums->total;
      s.x_sums->passed += p.x_sums->passed;
    } else {
      // Later parts find s.x_sums empty and come here again, so a single part without sums empties
      // the row's means whatever the order of the parts.
      s.x_sums.reset();
      s.x_mean.reset();
      s.x_mean_passed.reset();
    }
    if (s.weights) {
      s.weights->total += p.weights->total;
      s.weights->passed += p.weights->passed;
      s.weights->total_sumw2 += p.weights->total_sumw2;
      s.weights->passed_sumw2 += p.weights->passed_sumw2;
    }
  }
}

// The first part becomes the sum, so the result keeps its file name and object names, and the
// messages of add_counts refer to it.
ResultsTable merge_results_files(const std::vector<std::string>& paths) {
  if (paths.empty()) throw Error("no results file to merge");
  // The same file twice under two names (part1.csv, ./part1.csv) would count twice.
  std::set<std::pair<dev_t, ino_t>> seen;
  // Files are told apart by device and inode, so a hard link or a symbolic link given beside its
  // target is found too.
  for (const auto& path : paths) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) continue;  // reading it says what is wrong
    if (!seen.emplace(status.st_dev, status.st_ino).second)
      throw Error(path + ": given twice; each results file is added once");
  }
  std::vector<std::string> without_x_sums;
  // A lone CSV part keeps the means it holds; a lone ROOT part holds none.
  const bool several = paths.size() > 1;
  const auto read = [&without_x_sums, several](const std::string& path) {
    ResultsTable table = read_results(path);
    const std::string record_path = slice_record_path(path);
    // Without a record a weighted part is refused here, while for a part with counts a missing
    // record costs only the means.
    if (table.weighted) attach_weight_sums(table, record_path);
    struct stat status;
    std::optional<SliceRecord> record;
    if (stat(record_path.c_str(), &status) == 0) record = read_slice_record(record_path);
    if (record) attach_x_sums(table, *record);
    if ((!record || !record->means) && (several || !table.means_columns))
      without_x_sums.push_back(path);
    return table;
  };
  ResultsTable sum = read(paths.front());
  // Each further part is a temporary that is freed once added, so no more than the sum and one
  // part are held at a time.
  for (std::size_t i = 1; i < paths.size(); ++i) add_counts(sum, read(paths[i]));
  sum.without_x_sums = std::move(without_x_sums);
  for (auto& row : sum.rows) {
    try {
      // Worked out after the last part because ratios do not add: 1 of 2 and 9 of 10 merge to 10 /
      // 12, not to the average of 0.5 and 0.9.
      set_efficiency(row);
    } catch (const Error& e) {
      throw Error(block_text(row) + ", bin " + bin_text(row) + ": " + e.what());
    }
  }
  return sum;
}

// Gives one definition for each efficiency name, in the order of first appearance, as
// check_definitions expects. Bins, interval and source line are not filled in, so the result
// serves for names and titles only.
std::vector<EfficiencyDefinition> definitions_of(const ResultsTable& merged) {
  std::vector<EfficiencyDefinition> definitions;
  std::set<std::string> seen;
  for (const auto& row : merged.rows) {
    if (!seen.insert(row.name).second) continue;
    EfficiencyDefinition d;
    d.name = row.name;
    const auto known = merged.branches.find(row.name);
    // A table merged from CSV parts alone knows no branches, and these texts stay empty; run_merge
    // warns about that when it writes ROOT objects.
    if (known != merged.branches.end()) {
      d.x_branch = known->second.x_branch;
      d.y_branch = known->second.y_branch;
      d.passed_branch = known->second.passed_branch;
      d.selection = known->second.selection;
      d.weight = known->second.weight;
    }
    definitions.push_back(std::move(d));
  }
  return definitions;
}

// Goes through both lists by position, so the definitions file must name the same efficiencies in
// the same order, no more and no fewer. Each one is then compared in its dimensions, bins,
// weighting, interval and, where the parts tell them, branches.
void check_definitions(const ResultsTable& merged,
                       const std::vector<EfficiencyDefinition>& definitions,
                       const std::string& file) {
  const auto names = definitions_of(merged);
  const std::string hint = ": give the -E file the parts were counted with";
  for (std::size_t i = 0; i < std::max(names.size(), definitions.size()); ++i) {
    if (i >= definitions.size())
      throw Error(file + ": defines no efficiency '" + names[i].name + "', which " + merged.file +
                  " holds" + hint);
    const EfficiencyDefinition& d = definitions[i];
    const std::string where = d.source + ":" + std::to_string(d.line) + ": ";
    if (i >= names.size() || names[i].name != d.name)
      throw Error(
          where + "efficiency '" + d.name + "' where " + merged.file +
          (i >= names.size() ? " holds no more efficiencies" : " holds '" + names[i].name + "'") +
          hint);
    // The whole array's block: the underflow, the bins, the overflow (of x in
    // the first row of cells, of y down the first column of a two-variable one).
    std::vector<double> edges, y_edges;
    bool two_d = false;
    for (const auto& row : merged.rows) {
      if (row.name != d.name || row.flange != "all") continue;
      two_d = row.two_d;
      // Lower edges are enough, since a bin ends where the next begins and the overflow starts at
      // the axis's upper end. Bins 0 to 1 and 1 to 2 give -inf, 0, 1, 2; without the first, that
      // is three edges for two bins.
      if (!row.two_d || row.y_low == -kInfinity) edges.push_back(row.bin_low);
      if (row.two_d && row.bin_low == -kInfinity) y_edges.push_back(row.y_low);
    }
    // The first lower edge is the underflow's; a block without rows keeps no edges.
    if (!edges.empty()) edges.erase(edges.begin());
    if (two_d && !y_edges.empty()) y_edges.erase(y_edges.begin());
    // Made for its axes alone. The edges are compared bit for bit, and a formula repeated here
    // could round differently.
    const EfficiencyHistogram histogram(d, {});
    const auto same_axis = [](const std::vector<double>& found, const BinAxis& axis) {
      // The number of edges is compared first, and a mismatch keeps the loop from starting, so
      // `found` is not read past its end.
      bool same = found.size() == static_cast<std::size_t>(axis.bins()) + 1;
      for (int b = 0; same && b <= axis.bins(); ++b)
        same = same_bits(found[static_cast<std::size_t>(b)], axis.edge(b));
      return same;
    };
    // Comes before the comparison of edges, so that the y axis is used only when the table and the
    // definition both have one.
    if (two_d != d.two_d)
      throw Error(where + "efficiency '" + d.name + "' is " + (d.two_d ? "" : "not ") +
                  "a two-variable efficiency (Efficiency2D), but " + merged.file + " holds " +
                  (two_d ? "cells of two variables" : "bins of one") + " for it" + hint);
    if (!same_axis(edges, histogram.x_axis()) || (two_d && !same_axis(y_edges, histogram.y_axis())))
      throw Error(where + "efficiency '" + d.name + "' has " + std::to_string(d.bins) +
                  " bins over [" + number_text(d.low) + ", " + number_text(d.high) + ")" +
                  (two_d ? " by " + std::to_string(d.y_bins) + " over [" + number_text(d.y_low) +
                               ", " + number_text(d.y_high) + ")"
                         : "") +
                  ", which are not the bins of " + merged.file + hint);
    // Sums of weights stand for a weighted definition only, counts for another.
    for (const auto& row : merged.rows)
      if (row.name == d.name && row.weights.has_value() != d.weighted())
        throw Error(where + "efficiency '" + d.name + "' is " + (d.weighted() ? "" : "not ") +
                    "weighted, but " + merged.file + " holds " +
                    (d.weighted() ? "counts" : "sums of weights") + " for it" + hint);
    // The interval a line chooses for itself is the one its rows hold (what
    // it leaves to --interval or --level, the definitions cannot tell).
    const auto row = std::find_if(merged.rows.begin(), merged.rows.end(),
                                  [&d](const ResultRow& r) { return r.name == d.name; });
    // `row` cannot be the end: d.name equals names[i].name here, and the names were taken from
    // these same rows.
    const IntervalChoice& held = row->interval;
    const bool other_method = d.interval_given && method_text(d.interval) != method_text(held);
    const bool other_level = d.level_given && d.interval.level != held.level;
    if (other_method || other_level)
      throw Error(where + "efficiency '" + d.name + "' chooses the interval" +
                  (other_method ? " " + method_text(d.interval) : "") +
                  (other_level ? " at level " + number_text(d.interval.level) : "") + " where " +
                  merged.file + " holds '" + describe(held) + "'" + hint);
    const auto told = merged.branches.find(d.name);
    // Parts that tell no branches are held to the name, bins, weighting and interval only.
    if (told == merged.branches.end()) continue;
    for (const auto& [what, mine, theirs] :
         {std::tuple<const char*, const std::string&, const std::string&>{"x branch", d.x_branch,
                                                                          told->second.x_branch},
          {"y branch", d.y_branch, told->second.y_branch},
          {"passed branch", d.passed_branch, told->second.passed_branch}}) {
      // Here only the table may be silent. A branch that it tells must be the definition's, so an
      // empty one in the definition is a mismatch too.
      if (theirs.empty() || mine == theirs) continue;
      throw Error(where + "efficiency '" + d.name + "' has the " + what + " '" + mine + "' where " +
                  told->second.file + " has '" + theirs + "'" + hint);
    }
    if (d.weight != told->second.weight)
      throw Error(where + "efficiency '" + d.name + "' has the weight '" + d.weight + "' where " +
                  told->second.file + " has '" + told->second.weight + "'" + hint);
    if (d.selection != told->second.selection)
      throw Error(where + "efficiency '" + d.name + "' has the selection '" + d.selection +
                  "' where " + told->second.file + " has '" + told->second.selection + "'" + hint);
  }
}

}  // namespace qel
