/*
 * Turns the text of an efficiency file into EfficiencyDefinition records, stopping with an Error
 * at the first line it cannot accept. The read and parse functions feed lines to one
 * DefinitionLines object, which splits each into fields, checks names, expressions, keywords and
 * ranges, and appends the record only once all of that has passed. The object also carries state
 * from line to line: the names used so far and the running total of histogram cells, so a line can
 * be refused because of the lines before it. apply_run_interval is a separate, later step that
 * merges the run's interval choice into a finished record.
 */
#include "EfficiencyDefinitions.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "BranchExpression.h"
#include "Errors.h"
#include "TextFields.h"

namespace qel {

namespace {

// The forms are macros rather than constants so that the compiler can join them to neighbouring
// string literals, as the two constants below do.
#define QEL_EFFICIENCY_LINE "'Efficiency <name> <x-branch> <bins> <low> <high> <passed-branch>'"
#define QEL_EFFICIENCY_2D_LINE \
  "'Efficiency2D <name> <x> <xbins> <xlow> <xhigh> <y> <ybins> <ylow> <yhigh> <passed>'"
constexpr const char* kLineForm = "expected " QEL_EFFICIENCY_LINE;
constexpr const char* kLine2DForm = "expected " QEL_EFFICIENCY_2D_LINE;
constexpr const char* kKeywords =
    "select=\"<expression>\", unit=\"<unit of x>\", weight=<branch or expression>, "
    "interval=<method> and level=<probability>";
constexpr const char* kKeywords2D =
    "select=\"<expression>\", unit=\"<unit of x>\", yunit=\"<unit of y>\", "
    "weight=<branch or expression>, interval=<method> and level=<probability>";

// The column (from 1) where the value of `keyword` starts on the line, past an
// opening quote.
int value_column(const std::string& text, const std::string& keyword) {
  // Searches the raw line, because the split fields have already lost their quotes. With "weight="
  // found at index 40, the value begins at index 47 and the result is 48, or 49 when a quote comes
  // first. A line without the keyword gives 0, which is no valid column.
  std::size_t at = text.find(keyword);
  if (at == std::string::npos) return 0;
  at += keyword.size();
  if (at < text.size() && text[at] == '"') ++at;
  return static_cast<int>(at) + 1;
}

// Whether `text` holds a UTF-8 sequence of a printable character (U+00A0 on)
// at `at`; advances `at` past it.
bool printable_utf8(const std::string& text, std::size_t& at) {
  // char may be signed, in which case bytes from 0x80 on would compare as negative numbers; the
  // cast makes the range tests below work.
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned long code = 0;
  // The lead byte fixes the length and gives the top bits of the code. 0xC0 and 0xC1 could only
  // begin overlong forms, and 0xF5 upwards would exceed U+10FFFF, so these fall to the last branch
  // together with ASCII and stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return false;
  }
  if (at + length > text.size()) return false;
  // Each continuation byte must look like 10xxxxxx and adds six bits. For the bytes C3 A9 the lead
  // leaves 3, and (3 << 6) | 0x29 gives 0xE9.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return false;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  // Indexed by the sequence length, so the first two entries are mere padding. A code below its
  // length's minimum is an overlong encoding, as E0 80 80 would be; the other tests drop the
  // control characters U+0080 to U+009F, surrogates, and codes past the end of Unicode.
  const unsigned long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code < 0xA0 || code > 0x10FFFF ||
      (code >= 0xD800 && code <= 0xDFFF))
    return false;
  // Moved only on success, so after a refusal bad_name still reports the position of the offending
  // sequence's first byte.
  at += length;
  return true;
}

// Why `name` cannot name an efficiency, or nothing. The name is a CSV field of the
// results: it must need no quoting, show as written, and not be taken by a
// spreadsheet for a formula.
std::optional<std::string> bad_name(const std::string& name) {
  if (name.find_first_of(",\"") != std::string::npos) return "must not contain ',' or '\"'";
  // front() requires a name that is not empty; the name is the second field of a line, and a field
  // that early holds at least one character.
  if (std::string("=+-@").find(name.front()) != std::string::npos)
    return "must not start with '=', '+', '-' or '@' (a spreadsheet takes it for a formula)";
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    // Plain printable ASCII advances by one byte here. Blanks, control characters and DEL go on to
    // printable_utf8, which refuses them since their lead byte is below 0xC2.
    if (byte > 0x20 && byte < 0x7F) {
      ++at;
    } else if (!printable_utf8(name, at)) {
      return "holds a byte that is no printable character (" + std::to_string(byte) + " at byte " +
             std::to_string(at + 1) + ")";
    }
  }
  return std::nullopt;
}

// The fields of a definition line: white-space separated, where a double quote
// opens a stretch (blanks included) that the next one closes, as in
// "Energy / 1000" or select="Theta < 1.5", from the third field on; the quotes
// themselves are dropped.
std::vector<std::string> quoted_fields(const TextLine& line, const std::string& where) {
  // Without a quote the words already split by the line reader serve as they are; the scan below
  // is needed only for quoted stretches.
  if (line.text.find('"') == std::string::npos) return line.words;
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  };
  std::vector<std::string> fields;
  const std::string& text = line.text;
  for (std::size_t at = 0; at < text.size();) {
    while (at < text.size() && blank(text[at])) ++at;
    // Trailing blanks end the scan here instead of adding an empty field.
    if (at == text.size()) break;
    std::string field;
    while (at < text.size() && !blank(text[at])) {
      // The word and the name take no quotes: a quote in a name is refused as such.
      if (text[at] != '"' || fields.size() < 2) {
        field += text[at++];
        continue;
      }
      // A quoted stretch joins whatever touches it, so select="Theta < 1.5" becomes the single
      // field select=Theta < 1.5. An empty pair of quotes adds nothing, which means that a field
      // from the third on can be empty.
      const std::size_t close = text.find('"', at + 1);
      if (close == std::string::npos)
        throw Error(where + "the '\"' at column " + std::to_string(at + 1) +
                    " is never closed; close it with another '\"'");
      field += text.substr(at + 1, close - at - 1);
      at = close + 1;
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

// Checks the expression `text` of the field `what` ("x expression"), with the
// column of the fault when there is one.
void check_expression(const std::string& text, const char* what, const std::string& where) {
  // The branches found are discarded: the call is made only for the error it throws on a malformed
  // expression. The column reported counts within the expression, not within the line.
  try {
    expression_branches(text);
  } catch (const ExpressionError& e) {
    throw Error(where + what + " \"" + text + "\", column " + std::to_string(e.column) + ": " +
                e.what());
  }
}

// unit="<unit>" (yunit= for y): the unit of `axis`, once per line, printable text.
void set_unit(std::string& held, const char* axis, const std::string& unit,
              const std::string& where) {
  const std::string key = std::string(axis) == "x" ? "unit=" : "yunit=";
  // An empty string stands for "not given yet", so an empty unit has to be refused below;
  // otherwise a second unit= could follow it unnoticed.
  if (!held.empty()) throw Error(where + key + " is given twice; give " + axis + " one unit");
  if (unit.empty())
    throw Error(where + key + " is empty; give the unit of " + axis + ", as " + key +
                (std::string(axis) == "x" ? "\"keV\"" : "\"deg\""));
  for (const char c : unit)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw Error(where + "unit '" + shown_word(unit) + "' holds a control character");
  held = unit;
}

// The bins and range of one variable: the three fields from w[first], checked.
// `axis` ("x ", "y " or empty for a one-variable line) starts the fields' names.
struct Range {
  int bins;
  double low, high;
};
Range read_range(const std::vector<std::string>& w, std::size_t first, const std::string& axis,
                 const std::string& where) {
  // The caller must have checked that three fields exist from `first` on; they are indexed here
  // without a test.
  const std::string& bins_text = w[first];
  const std::string& low_text = w[first + 1];
  const std::string& high_text = w[first + 2];
  const auto bins = parse_int(bins_text);
  if (!bins) throw Error(where + axis + "bins " + not_an_int(bins_text));
  if (*bins < 1 || *bins > kMaxBins)
    throw Error(where + axis + "bins " + bins_text + " is outside 1 to " +
                std::to_string(kMaxBins));
  const auto low = parse_double(low_text);
  if (!low) throw Error(where + axis + "low " + not_a_double(low_text));
  if (!std::isfinite(*low)) throw Error(where + axis + "low '" + low_text + "' is not a number");
  const auto high = parse_double(high_text);
  if (!high) throw Error(where + axis + "high " + not_a_double(high_text));
  if (!std::isfinite(*high)) throw Error(where + axis + "high '" + high_text + "' is not a number");
  // Equal limits are refused too, since the bins would have no width.
  if (!(*low < *high))
    throw Error(where + axis + "low " + low_text + " is not below " + axis + "high " + high_text);
  // The bins are computed from the width and the width of one bin: both must be
  // finite numbers above zero.
  if (!std::isfinite(*high - *low))
    throw Error(where + "the " + axis + "range's width, " + axis + "high " + high_text + " - " +
                axis + "low " + low_text + ", is larger than the largest double; narrow the range");
  // Division can underflow even though low is below high: 0 to 1e-320 in 1000000 bins gives
  // 1e-326, which rounds to zero.
  if (!((*high - *low) / *bins > 0))
    throw Error(where + "each of " + bins_text + " " + axis + "bins over [" + low_text + ", " +
                high_text +
                ") would be narrower than the smallest double; use fewer bins or a wider range");
  return {*bins, *low, *high};
}

// Takes the meaningful lines of `path` one at a time.
class DefinitionLines {
 public:
  // `blocks` multiplies the cells of every definition: 1 for the whole array alone, more when
  // flanges get results of their own.
  DefinitionLines(const std::string& path, std::size_t blocks) : path_(path), blocks_(blocks) {}

  // Gives the collected vector away, so call it once, after the last line has been taken.
  std::vector<EfficiencyDefinition> take_definitions() {
    if (definitions_.empty())
      throw Error(path_ + ": defines no efficiency; add a line " + QEL_EFFICIENCY_LINE);
    return std::move(definitions_);
  }

  void operator()(const TextLine& line) {
    const std::string where = path_ + ":" + std::to_string(line.number) + ": ";
    const auto w = quoted_fields(line, where);
    const bool two_d = !w.empty() && w[0] == "Efficiency2D";
    if (w.empty() || (w[0] != "Efficiency" && !two_d))
      throw Error(where + "unknown word '" + shown_word(w[0]) + "', " + kLineForm + " or " +
                  QEL_EFFICIENCY_2D_LINE);
    // Past the fields, only keywords "<key>=<value>".
    const std::size_t fields = two_d ? 11 : 7;
    // The min keeps the start iterator inside a line that is too short; the size test below then
    // reports it. A selection left unquoted, such as select=Theta < 1.5, is caught here because
    // "<" and "1.5" hold no '='.
    const bool keywords_only =
        std::all_of(w.begin() + static_cast<long>(std::min(w.size(), fields)), w.end(),
                    [](const std::string& f) { return f.find('=') != std::string::npos; });
    if (w.size() < fields || !keywords_only)
      throw Error(where + (two_d ? kLine2DForm : kLineForm) + ", found " +
                  std::to_string(w.size()) + " words");

    EfficiencyDefinition d;
    d.name = w[1];
    if (const auto why = bad_name(d.name))
      throw Error(where + "name '" + shown_word(d.name) + "' " + *why);
    d.two_d = two_d;
    d.x_branch = w[2];
    // The passed field is the last positional one, w[6] or w[10].
    d.passed_branch = w[fields - 1];
    d.source = path_;
    d.line = line.number;
    // A bare branch name is taken as it stands, since the input is not open here; only expressions
    // can be checked from their text alone.
    if (!is_branch_name(d.x_branch)) check_expression(d.x_branch, "x expression", where);
    if (two_d) {
      d.y_branch = w[6];
      if (!is_branch_name(d.y_branch)) check_expression(d.y_branch, "y expression", where);
    }
    if (!is_branch_name(d.passed_branch))
      check_expression(d.passed_branch, "passed expression", where);
    for (std::size_t i = fields; i < w.size(); ++i) {
      // Splits at the first '=', so select="a == b" gives the key select and the value a == b. The
      // keywords_only test above ensures that there is one to find.
      const std::string key = w[i].substr(0, w[i].find('='));
      const std::string value = w[i].substr(key.size() + 1);
      // On a one-variable line yunit= does not match here and ends up refused as an unknown
      // keyword.
      if (key == "unit" || (key == "yunit" && two_d)) {
        set_unit(key == "unit" ? d.x_unit : d.y_unit, key == "unit" ? "x" : "y", value, where);
        continue;
      }
      if (key == "interval" || key == "level") {
        // The two flags are kept apart because a line may give only the method or only the level,
        // and apply_run_interval fills in the other.
        bool& given = key == "interval" ? d.interval_given : d.level_given;
        if (given) throw Error(where + key + "= is given twice; give it once");
        try {
          if (key == "interval")
            read_method_text(value, d.interval);
          else
            d.interval.level = read_level(value);
        } catch (const Error& e) {
          // Repeats the message with the file and line in front.
          throw Error(where + e.what());
        }
        given = true;
        continue;
      }
      if (key != "select" && key != "weight")
        throw Error(where + "unknown keyword '" + shown_word(key) + "=', the keywords known are " +
                    (two_d ? kKeywords2D : kKeywords));
      // As with units, a field that is not empty means that the keyword was already seen on this
      // line.
      std::string& field = key == "select" ? d.selection : d.weight;
      if (!field.empty() || (value.empty() && key == "weight"))
        throw Error(where + key + "= is given " + (value.empty() ? "no value" : "twice") +
                    (key == "select" ? "; join the selections with &&"
                                     : "; give one weight, a branch or an expression"));
      if (key == "select") {
        check_expression(value, "selection", where);
      } else {
        d.weight_column = value_column(line.text, "weight=");
        if (!is_branch_name(value)) check_expression(value, "weight expression", where);
      }
      field = value;
    }

    // Ranges are read after the keywords, so a line with faults in both reports the keyword first.
    const Range x = read_range(w, 3, two_d ? "x " : "", where);
    d.bins = x.bins;
    d.low = x.low;
    d.high = x.high;
    // The 2 added are the underflow and overflow cells. The wide type matters for two variables,
    // where the product can reach about 1e12 before the cap is tested. For 100 by 50 bins it is
    // 102 × 52 = 5304 cells, and with 5 blocks 26520 are added to the total.
    unsigned long long cells = static_cast<unsigned long long>(d.bins) + 2;
    if (two_d) {
      const Range y = read_range(w, 7, "y ", where);
      d.y_bins = y.bins;
      d.y_low = y.low;
      d.y_high = y.high;
      cells *= static_cast<unsigned long long>(d.y_bins) + 2;
    }

    // When the name exists already, emplace leaves the map alone and returns the earlier entry,
    // whose line number goes into the message. One-variable and two-variable efficiencies share
    // these names.
    const auto [previous, fresh] = line_of_name_.emplace(d.name, line.number);
    if (!fresh)
      throw Error(where + "efficiency '" + d.name + "' is defined twice (first on line " +
                  std::to_string(previous->second) + ")");
    cells_ += cells * blocks_;
    any_2d_ = any_2d_ || two_d;
    // The total runs over all lines so far, so the line that crosses the cap is the one named.
    // Three one-variable efficiencies of 1000000 bins in one block need 3000006 cells and pass; a
    // fourth makes 4000008 and is refused. Exactly kMaxHistogramCells is still accepted.
    if (cells_ > kMaxHistogramCells)
      throw Error(where + "the efficiencies up to this line need " + std::to_string(cells_) +
                  " histogram cells (" +
                  (any_2d_ ? "(bins + 2) per efficiency, (xbins + 2) × (ybins + 2) per "
                             "two-dimensional one"
                           : "(bins + 2) per efficiency") +
                  ", times " + std::to_string(blocks_) +
                  (blocks_ == 1 ? " for the whole array" : " for the whole array and each flange") +
                  "); at most " + std::to_string(kMaxHistogramCells) +
                  " are kept in memory: use fewer bins, efficiencies or flanges, or split the run");
    definitions_.push_back(std::move(d));
  }

 private:
  // A reference, not a copy: the string must outlive this object, as the parameters of the
  // functions below do.
  const std::string& path_;
  unsigned long long blocks_;
  unsigned long long cells_ = 0;
  bool any_2d_ = false;  // whose cells the cap's message explains
  std::vector<EfficiencyDefinition> definitions_;
  std::map<std::string, int> line_of_name_;
};

}  // namespace

bool EfficiencyDefinition::x_is_expression() const {
  return !is_branch_name(x_branch);
}
bool EfficiencyDefinition::y_is_expression() const {
  // A one-variable line leaves y_branch empty; testing two_d first keeps that from being judged as
  // a name or an expression.
  return two_d && !is_branch_name(y_branch);
}
bool EfficiencyDefinition::passed_is_expression() const {
  return !is_branch_name(passed_branch);
}
bool EfficiencyDefinition::weight_is_expression() const {
  // An unweighted definition is no expression, whatever is_branch_name makes of an empty name.
  return weighted() && !is_branch_name(weight);
}

std::vector<EfficiencyDefinition> read_efficiency_definitions(const std::string& path) {
  return read_efficiency_definitions_in_blocks(path, 1);
}

std::vector<EfficiencyDefinition> parse_efficiency_definitions(std::istream& in,
                                                               const std::string& name) {
  return parse_efficiency_definitions_in_blocks(in, name, 1);
}

std::vector<EfficiencyDefinition> read_efficiency_definitions_in_blocks(const std::string& path,
                                                                        std::size_t blocks,
                                                                        const BytesSeen& seen) {
  DefinitionLines lines(path, blocks);
  // Passed by std::ref so that the lines gather in this very object, from which take_definitions
  // then reads them; a copy would keep them to itself.
  for_each_text_line(path, "efficiency file", std::ref(lines), seen);
  return lines.take_definitions();
}

std::vector<EfficiencyDefinition> parse_efficiency_definitions_in_blocks(std::istream& in,
                                                                         const std::string& name,
                                                                         std::size_t blocks) {
  DefinitionLines lines(name, blocks);
  for_each_text_line(in, name, "efficiency file", std::ref(lines));
  return lines.take_definitions();
}

void apply_run_interval(EfficiencyDefinition& definition, const IntervalChoice& run) {
  // Saved first because taking over the run's choice replaces the level along with the method. A
  // definition with only level=0.9, in a run at 0.68, ends with the run's method and level 0.9.
  const double level = definition.interval.level;
  if (!definition.interval_given) definition.interval = run;
  // Both parts must be settled before the test below: an unsuitable method for a weighted
  // efficiency may come from the run just as well as from the definition's own line.
  definition.interval.level = definition.level_given ? level : run.level;
  // Weighted bins have effective entries, which need not be whole.
  if (!definition.weight.empty() && !takes_effective_counts(definition.interval.method))
    throw Error(definition.source + ":" + std::to_string(definition.line) + ": efficiency '" +
                definition.name + "' is weighted, and the " +
                method_name(definition.interval.method) +
                " interval is made for whole counts only; choose another for it (interval=), "
                "such as clopper-pearson, which takes its effective entries");
}

}  // namespace qel
