// Reading qelefficiency's ROOT results files back, through the record layers
// of ROOT files (built in every configuration, beside an installed ROOT too).
#include "ResultsRootParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "DetectorConfiguration.h"
#include "Errors.h"
#include "ResultsRootFile.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/records/RootFile.h"
#include "root-io/streaming/FileStreamerInfos.h"
#include "root-io/streaming/ObjectReader.h"

namespace qel {

namespace {

using qel_root_subset::ByteCursor;
using qel_root_subset::KeyHeader;
using qel_root_subset::MemberValue;
using qel_root_subset::ObjectPtr;
using qel_root_subset::ObjectReader;
using qel_root_subset::Record;
using qel_root_subset::RootFile;
using qel_root_subset::StreamedObject;
using qel_root_subset::StreamerInfos;

// The largest count a histogram's double holds exactly, with every smaller one.
constexpr double kLargestExactCount = 9007199254740992.0;  // 2^53
// The outer bounds of the underflow and overflow slots: low_of() and high_of() return it where no
// edge limits a slot.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Strictly longer, so a text equal to `end` does not match: a key named just "_total" gives no
// efficiency with an empty name.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// compare() clamps to the length of `text`, so a text shorter than `start` simply compares unequal
// and nothing is thrown.
bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A TH1D of the counts read back: its edges and its slots.
struct Counts {
  std::string path;  // "flange_03/Eff_f3_total", as messages name it
  // Finite and strictly rising once counts() has accepted them; N bins have N + 1 edges.
  std::vector<double> edges;
  // One per bin plus underflow (first) and overflow (last). For a weighted histogram these are
  // zeros of the same length, because add_block() takes its number of rows from here.
  std::vector<std::uint64_t> slots;
  // A weighted efficiency's histogram (one with fSumw2): its sums of weights
  // and of squared weights instead of counts.
  std::vector<double> sums, sumw2;
  // The whole array's total title tells the selection and the weight, a passed title the passed
  // branch and the flange and crystal terms.
  std::string title;
  std::string x_title;
  // A TH2D's: y's edges (the cells run over x, then y) and its axis title.
  std::vector<double> y_edges;
  std::string y_title;
};

// Reads one file through one call of read(). The scan of the top directory fills two_d_, which
// check_known() and counts() consult, and load_infos() fills infos_, without which counts() cannot
// decode a histogram; that order must be kept.
class ResultsFileReader {
 public:
  explicit ResultsFileReader(const std::string& path) : path_(path), file_(path) {}

  // Works in two passes. The first finds the efficiencies and flange directories from the keys
  // alone and reads the whole-array blocks into `table`; the second reads the flange and crystal
  // blocks and splices them in behind their efficiency's whole-array rows. Anything unexpected
  // throws, so a table is returned complete or not at all.
  ResultsTable read() {
    ResultsTable table;
    table.file = path_;
    const std::vector<KeyHeader> top = file_.top_keys();
    std::vector<std::string> names;  // the efficiencies, in the file's order
    // The flange as its rows name it ("3") with its directory's key, in the order the file lists
    // the directories; the rows of each efficiency follow that order.
    std::vector<std::pair<std::string, KeyHeader>> flanges;
    std::map<std::string, KeyHeader> top_objects;
    for (const KeyHeader& key : top) {
      if (key.class_name == "TDirectory" || key.class_name == "TDirectoryFile") {
        const std::string flange = flange_of_directory(key.name);
        if (flange.empty())
          fail("directory '" + key.name +
               "' is not a flange's directory 'flange_NN' (01 to 18): not a results file");
        // A directory listed twice is taken once, by its first key; otherwise its rows would
        // appear twice under each efficiency.
        if (!has(flanges, key.name)) flanges.emplace_back(flange, key);
        continue;
      }
      top_objects[key.name] = key;
      if ((key.class_name == "TH1D" || key.class_name == "TH2D") && ends_with(key.name, "_total")) {
        // "_total" has six characters: "Eff_total" gives the efficiency "Eff".
        const std::string name = key.name.substr(0, key.name.size() - 6);
        // A linear search in a vector rather than a set, because the order of first appearance
        // becomes the order of the rows.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        if (key.class_name == "TH2D") two_d_.insert(name);
      }
    }
    if (names.empty())
      fail("no TH1D '<name>_total' in the top directory: not a results file of qelefficiency");
    // Has to wait for the end of the scan: an object may be listed before the '_total' that makes
    // its efficiency known, and the class expected of it depends on two_d_.
    check_known(top_objects, names, "all", "the top directory");
    load_infos();

    // The whole-array rows are added in the order of `names`, so each efficiency's rows form one
    // run; the splicing below relies on that. The branches stored here are needed there too, to
    // take the flange titles apart.
    for (const std::string& name : names) {
      const Counts total = counts(top_objects, "", name, "all", "total");
      const Counts passed = counts(top_objects, "", name, "all", "passed");
      table.branches[name] = branches_of(name, total, passed);
      add_block(table, name, "all", total, passed, interval_of(top_objects, "", name, "all"));
    }
    // The keys of every flange are gathered before any flange histogram is read, because one
    // crystal total in any flange sets `crystals`. From then on each flange must have its crystal
    // blocks, and counts() refuses the file where one is missing.
    std::map<std::string, std::map<std::string, KeyHeader>> flange_objects;
    bool crystals = false;  // a run with crystal blocks writes them for every flange
    for (const auto& [flange, key] : flanges) {
      auto& objects = flange_objects[flange];
      for (const KeyHeader& inner : file_.directory_keys(key)) objects[inner.name] = inner;
      check_known(objects, names, flange, "directory '" + key.name + "'");
      for (const std::string& name : names)
        for (int c = 0; c < kCrystals; ++c)
          crystals = crystals ||
                     objects.count(results_object_name(name, flange, "total", std::to_string(c)));
    }
    table.crystal_column = crystals;
    // The CSV's order: each efficiency's whole array, then its flanges.
    std::vector<ResultRow> rows;
    // Entry i of `objects` and of `written` belongs to row i, so the three vectors are extended by
    // the same ranges at each step.
    std::vector<std::string> objects;
    std::vector<std::array<std::string, 4>> written;
    // Walks over the whole-array rows, one efficiency per turn. With two efficiencies of 5 slots
    // each, the first turn copies rows 0 to 4 and the second rows 5 to 9.
    std::size_t next = 0;
    for (const std::string& name : names) {
      const std::size_t begin = next;
      while (next < table.rows.size() && table.rows[next].name == name) ++next;
      rows.insert(rows.end(), table.rows.begin() + static_cast<long>(begin),
                  table.rows.begin() + static_cast<long>(next));
      objects.insert(objects.end(), table.objects.begin() + static_cast<long>(begin),
                     table.objects.begin() + static_cast<long>(next));
      written.insert(written.end(), table.written.begin() + static_cast<long>(begin),
                     table.written.begin() + static_cast<long>(next));
      for (const auto& [flange, key] : flanges) {
        const auto& in = flange_objects[flange];
        // Holds one flange's rows for this efficiency, followed by those of its crystals in rising
        // order. Its `weighted` flag has to be carried over to `table` by hand below.
        ResultsTable block;
        const Counts passed = counts(in, key.name + "/", name, flange, "passed");
        add_block(block, name, flange, counts(in, key.name + "/", name, flange, "total"), passed,
                  interval_of(in, key.name + "/", name, flange));
        // What gave the flange and the crystal, as the first titles that tell it say.
        const std::string rule =
            name + ", flange " + flange + ": passed entries (" + table.branches[name].passed_branch;
        // The first title that tells the term settles it for the table. "Eff, flange 3: passed
        // entries (ok != 0 and Flange == 3)" with the passed branch "ok" gives "Flange".
        if (table.flange_term.empty() && !table.branches[name].passed_branch.empty())
          table.flange_term = between(passed.title, rule + " != 0 and ", " == " + flange + ")");
        // Without crystal blocks in the file the loop body does not run, so counts() is not asked
        // for histograms that were not written.
        for (int c = 0; crystals && c < kCrystals; ++c) {
          const std::string crystal = std::to_string(c);
          const Counts crystal_passed = counts(in, key.name + "/", name, flange, "passed", crystal);
          add_block(block, name, flange, counts(in, key.name + "/", name, flange, "total", crystal),
                    crystal_passed, interval_of(in, key.name + "/", name, flange, crystal),
                    crystal);
          // The flange term is part of the text in front of the crystal's, so it must be known
          // first: "... (ok != 0 and Flange == 3 and Crystal == 0)" gives "Crystal".
          if (table.crystal_term.empty() && !table.flange_term.empty())
            table.crystal_term =
                between(crystal_passed.title,
                        name + ", flange " + flange + ", crystal " + crystal +
                            ": passed entries (" + table.branches[name].passed_branch +
                            " != 0 and " + table.flange_term + " == " + flange + " and ",
                        " == " + crystal + ")");
        }
        rows.insert(rows.end(), block.rows.begin(), block.rows.end());
        objects.insert(objects.end(), block.objects.begin(), block.objects.end());
        written.insert(written.end(), block.written.begin(), block.written.end());
        table.weighted = table.weighted || block.weighted;
      }
    }
    // Replaced only now, since the loop above still copies the whole-array rows out of `table`.
    table.rows = std::move(rows);
    table.objects = std::move(objects);
    table.written = std::move(written);
    // add_block() fills `written` for counts as well, to keep it in step with the rows; it is kept
    // when at least one block holds sums of weights.
    if (!table.weighted) table.written.clear();
    return table;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw Error(path_ + ": " + what); }

  static bool has(const std::vector<std::pair<std::string, KeyHeader>>& flanges,
                  const std::string& name) {
    for (const auto& [flange, key] : flanges)
      if (key.name == name) return true;
    return false;
  }

  // What `text` holds between `start` and `end`; empty when it is not so framed.
  static std::string between(const std::string& text, const std::string& start,
                             const std::string& end) {
    // The length test demands at least one character in between. It also keeps `start` and `end`
    // from overlapping in a short text, where the length computed below would wrap around.
    if (!starts_with(text, start) || !ends_with(text, end) ||
        text.size() <= start.size() + end.size())
      return "";
    return text.substr(start.size(), text.size() - start.size() - end.size());
  }

  // "3" for "flange_03"; empty for any other name.
  static std::string flange_of_directory(const std::string& name) {
    // Seven characters of "flange_" and exactly two digits, so "flange_3" and "flange_003" are
    // refused.
    if (name.size() != 9 || !starts_with(name, "flange_")) return "";
    const char tens = name[7], units = name[8];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return "";
    const int flange = (tens - '0') * 10 + (units - '0');
    if (flange < kFirstFlange || flange > kLastFlange) return "";
    // Going through the number drops the leading zero: "03" becomes "3", the form the rows and the
    // titles use.
    return std::to_string(flange);
  }

  // Every object of a block's directory must be one qelefficiency writes there
  // for one of the efficiencies: anything else means another kind of file.
  void check_known(const std::map<std::string, KeyHeader>& objects,
                   const std::vector<std::string>& names, const std::string& flange,
                   const std::string& where) const {
    std::map<std::string, std::string> expected;  // object name -> its class
    for (const std::string& name : names) {
      const bool two_d = two_d_.count(name) > 0;
      // A flange's directory holds its crystals' objects too.
      for (int c = -1; c < (flange == "all" ? 0 : kCrystals); ++c) {
        // -1 stands for the block without a crystal. For "all" the loop ends there; for a flange
        // it goes on through the crystals.
        const std::string crystal = c < 0 ? "" : std::to_string(c);
        expected[results_object_name(name, flange, "total", crystal)] = two_d ? "TH2D" : "TH1D";
        expected[results_object_name(name, flange, "passed", crystal)] = two_d ? "TH2D" : "TH1D";
        expected[results_object_name(name, flange, "eff", crystal)] =
            two_d ? "TH2D" : "TGraphAsymmErrors";
        expected[results_efficiency_name(name, flange, crystal)] = "TEfficiency";
      }
    }
    // Checks in one direction: what is there must be expected. A missing histogram is reported by
    // counts(), and a missing efficiency graph is accepted by interval_of().
    for (const auto& [name, key] : objects) {
      const auto found = expected.find(name);
      if (found == expected.end())
        fail("key '" + name + "' (" + key.class_name + ") in " + where +
             " is not an object qelefficiency writes: not a results file");
      if (found->second != key.class_name)
        fail("'" + prefix_of(flange) + name + "' is a " + key.class_name + ", not a " +
             found->second);
    }
  }

  // A block with no directory of its own gets no slash, so a message names "Eff_total" rather than
  // "/Eff_total".
  static std::string prefix_of(const std::string& flange) {
    const std::string directory = results_directory(flange);
    return directory.empty() ? "" : directory + "/";
  }

  void load_infos() {
    // A zero position means that the file has no such record. Without it the layout of the
    // histograms' members is unknown and ObjectReader has nothing to go by.
    if (file_.header().seek_info == 0)
      fail("no streamer-info record: the histograms cannot be read, not a results file");
    infos_ = qel_root_subset::read_streamer_infos(file_, "the streamer info");
  }

  // The histogram `<name>[_f<flange>]_<what>` of `objects`, its slots checked.
  Counts counts(const std::map<std::string, KeyHeader>& objects, const std::string& prefix,
                const std::string& name, const std::string& flange, const std::string& what,
                const std::string& crystal = "") {
    Counts c;
    c.path = prefix + results_object_name(name, flange, what, crystal);
    const auto found = objects.find(results_object_name(name, flange, what, crystal));
    if (found == objects.end())
      fail("histogram '" + c.path + "' is missing: every efficiency and flange has a '_total' " +
           "and a '_passed' " + (two_d_.count(name) > 0 ? "TH2D" : "TH1D"));
    const std::string where = path_ + ": histogram '" + c.path + "'";
    const Record record = file_.read_record(found->second.seek_key, "histogram '" + c.path + "'");
    ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
    // The record's buffer starts with its key; the streamed object begins key_length bytes in.
    in.seek(static_cast<std::size_t>(record.key.key_length));
    ObjectReader reader(in, infos_);
    const MemberValue value = reader.read_in_place(record.key.class_name);
    const auto* object = std::get_if<ObjectPtr>(&value);
    const auto refuse = [&](const std::string& why) -> void { throw Error(where + ": " + why); };
    if (object == nullptr || *object == nullptr || (*object)->opaque)
      refuse("the file's streamer infos do not describe a TH1D");
    const StreamedObject& h = **object;
    // Gives a copy of the member, or nothing when it is absent or holds another type, so that both
    // cases end in the same refusal.
    const auto doubles = [](const StreamedObject& o, const char* member) {
      const MemberValue* v = o.find(member);
      const auto* values = v ? std::get_if<std::vector<double>>(v) : nullptr;
      return values ? std::optional<std::vector<double>>(*values) : std::nullopt;
    };
    const auto contents = doubles(h, "fArray");
    const ObjectPtr axis = h.object("fXaxis");
    // A missing axis gives no edges, and axis_edges() refuses that before it touches the axis
    // pointer.
    const auto edges = axis ? doubles(*axis, "fXbins") : std::nullopt;
    if (!contents) refuse("no contents (fArray of doubles)");
    // Each axis's edges, checked; y's only in a TH2D.
    const auto axis_edges = [&](const ObjectPtr& a, const std::optional<std::vector<double>>& given,
                                const char* which) {
      // ROOT leaves fXbins empty for an axis of equal bins, so such a histogram is refused here
      // instead of having its edges computed.
      if (!given || given->size() < 2)
        refuse(std::string("its ") + which +
               " axis has no edges of its own (fXbins): not written by qelefficiency");
      // The default of -1 cannot match, as there are at least two edges here; a missing fNbins is
      // therefore refused too.
      if (a->integer("fNbins", -1) != static_cast<std::int64_t>(given->size() - 1))
        refuse(std::string("its ") + which + " axis has " +
               std::to_string(a->integer("fNbins", -1)) + " bins but " +
               std::to_string(given->size()) + " edges");
      for (std::size_t i = 0; i < given->size(); ++i) {
        const double e = (*given)[i];
        // Written as !(a < b) so that equal neighbours fail as well as falling ones: edges 0, 1, 1
        // are refused at edge 2.
        if (!std::isfinite(e) || (i > 0 && !((*given)[i - 1] < e)))
          refuse(std::string(which) + " edge " + std::to_string(i) + " (" + number_text(e) +
                 ") is not finite and above the one before");
      }
      return *given;
    };
    c.edges = axis_edges(axis, edges, "x");
    // N + 1 edges make N bins, plus underflow and overflow: edges 0, 1, 2 give 2 bins and 4 slots.
    std::size_t slots = c.edges.size() + 1;
    if (record.key.class_name == "TH2D") {
      const ObjectPtr y_axis = h.object("fYaxis");
      c.y_edges = axis_edges(y_axis, y_axis ? doubles(*y_axis, "fXbins") : std::nullopt, "y");
      // `y_axis` cannot be null here, since axis_edges() has thrown in that case.
      c.y_title = y_axis->text("fTitle");
      // Underflow and overflow count along both axes: 3 x edges and 4 y edges make 4 * 5 = 20
      // cells.
      slots *= c.y_edges.size() + 1;
    }
    // Once this holds, each slot index has its edges, so low_of(), high_of() and add_block() can
    // index without further checks.
    if (contents->size() != slots)
      refuse(std::to_string(contents->size()) + " slots for " + std::to_string(edges->size() - 1) +
             (c.y_edges.empty() ? "" : " × " + std::to_string(c.y_edges.size() - 1)) +
             " bins; expected the bins, the underflow and the overflow");
    // ROOT leaves fSumw2 empty unless the histogram keeps squared weights, so its presence is what
    // marks a weighted one.
    const auto sumw2 = doubles(h, "fSumw2");
    if (sumw2 && !sumw2->empty()) {
      // Sums of weights, checked against the exact sums of the part's record.
      if (sumw2->size() != contents->size())
        refuse(std::to_string(sumw2->size()) + " sums of squared weights (fSumw2) for " +
               std::to_string(contents->size()) + " slots");
      // The same rule for both arrays: the negated comparison refuses NaN along with negative
      // values, and the second test refuses infinity.
      for (const auto* values : {&*contents, &*sumw2})
        for (std::size_t i = 0; i < values->size(); ++i)
          if (!((*values)[i] >= 0) || !std::isfinite((*values)[i]))
            refuse("slot " + std::to_string(i) + " (bin " + bin_text(c, i) + ") holds " +
                   number_text((*values)[i]) + ", not a sum of weights");
      c.sums = *contents;
      c.sumw2 = *sumw2;
      // Zeros keep the number of slots for add_block() and pass its test of passed against total;
      // the sums travel separately, as text in `written`.
      c.slots.assign(contents->size(), 0);
      c.title = h.text("fTitle");
      c.x_title = axis->text("fTitle");
      return c;
    }
    for (std::size_t i = 0; i < contents->size(); ++i) {
      const double v = (*contents)[i];
      const std::string slot = "slot " + std::to_string(i) + " (bin " + bin_text(c, i) + ")";
      // The negated comparison catches NaN and negative values, the floor fractions. Infinity
      // equals its own floor and gets through, to be refused by the limit below.
      if (!(v >= 0) || std::floor(v) != v)
        refuse(slot + " holds " + number_text(v) + ", not a whole number of entries");
      if (v > kLargestExactCount)
        refuse(slot + " holds " + number_text(v) +
               ", above 2^53: the count was rounded, so it cannot be added exactly");
      // Exact, as the value is now known to be whole and between 0 and 2^53.
      c.slots.push_back(static_cast<std::uint64_t>(v));
    }
    c.title = h.text("fTitle");
    c.x_title = axis->text("fTitle");
    return c;
  }

  // Slot 0 is the underflow. With edges 0, 1, 2 the slots are [-inf, 0), [0, 1), [1, 2) and [2,
  // inf), so neighbouring slots share a bound and leave no gap.
  static double low_of(const std::vector<double>& edges, std::size_t slot) {
    return slot == 0 ? -kInfinity : edges[slot - 1];
  }
  // The last slot, whose index equals the number of edges, is the overflow.
  static double high_of(const std::vector<double>& edges, std::size_t slot) {
    return slot == edges.size() ? kInfinity : edges[slot];
  }
  static std::string bin_text(const std::vector<double>& edges, std::size_t slot) {
    return "[" + number_text(low_of(edges, slot)) + ", " + number_text(high_of(edges, slot)) + ")";
  }
  // Of a TH2D's cell: x's bin × y's.
  static std::string bin_text(const Counts& c, std::size_t cell) {
    if (c.y_edges.empty()) return bin_text(c.edges, cell);
    // Cells run over x first, underflow and overflow included. With 3 x edges nx is 4, so cell 6
    // is x slot 2 (6 % 4) and y slot 1 (6 / 4).
    const std::size_t nx = c.edges.size() + 1;
    return bin_text(c.edges, cell % nx) + " × " + bin_text(c.y_edges, cell / nx);
  }

  // The interval a block's efficiency graph names in its title: the default
  // one unless the title names another as qelefficiency writes it.
  IntervalChoice interval_of(const std::map<std::string, KeyHeader>& objects,
                             const std::string& prefix, const std::string& name,
                             const std::string& flange, const std::string& crystal = "") const {
    const std::string graph = results_object_name(name, flange, "eff", crystal);
    const auto found = objects.find(graph);
    // No graph is no error: the block gets a default IntervalChoice, as it does when the title
    // does not name an interval.
    if (found == objects.end()) return {};
    // The key carries the object's title, so the graph itself need not be read.
    const std::string& title = found->second.title;
    std::string label = flange == "all" ? name : name + ", flange " + flange;
    if (!crystal.empty()) label += ", crystal " + crystal;
    const std::string start = label + ": efficiency, " + kRootIntervalsTitle;
    if (!starts_with(title, start)) return {};
    // The text ends at the first ';', where ROOT's axis titles begin. Without one, the count is
    // still far larger than the title and substr() stops at its end.
    const std::string text = title.substr(start.size(), title.find(';') - start.size());
    const auto interval = read_description(text);
    if (!interval)
      fail("graph '" + prefix + graph + "': its title names the intervals '" + text +
           "', not as qelefficiency writes them ('jeffreys 0.9')");
    return *interval;
  }

  // Appends one row per slot of `total`, with the matching entries of `objects` and `written`,
  // after checking that the two histograms belong together. It sets the bins, counts and interval
  // of a row, but not its efficiency.
  void add_block(ResultsTable& table, const std::string& name, const std::string& flange,
                 const Counts& total, const Counts& passed, const IntervalChoice& interval,
                 const std::string& crystal = "") const {
    const auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      bool equal = a.size() == b.size();
      // The sign bit is compared too, because == takes 0 and -0 for the same edge.
      for (std::size_t i = 0; equal && i < a.size(); ++i)
        equal = a[i] == b[i] && std::signbit(a[i]) == std::signbit(b[i]);
      return equal;
    };
    // For two one-variable histograms both y lists are empty and agree. Equal edges also mean
    // equally many slots, so `passed` can be indexed by the slots of `total`.
    const bool same_edges = same(total.edges, passed.edges) && same(total.y_edges, passed.y_edges);
    if (!same_edges)
      fail("histogram '" + passed.path + "' has other bins than '" + total.path + "'");
    const bool weighted = !total.sumw2.empty();
    // Both must have squared weights or neither, as a row cannot combine sums with counts.
    if (weighted != !passed.sumw2.empty())
      fail("histogram '" + (weighted ? passed.path : total.path) +
           "' has no sums of squared weights (fSumw2) while '" +
           (weighted ? total.path : passed.path) + "' has: not written by qelefficiency");
    // One weighted block marks the whole table, even when its other blocks hold counts.
    table.weighted = table.weighted || weighted;
    for (std::size_t i = 0; i < total.slots.size(); ++i) {
      // The order is total, passed, total_sumw2, passed_sumw2. Plain entries have weight 1, whose
      // square is 1, so the sum of squares is the count itself: 7 entries are written as 7 in both
      // places.
      if (weighted)
        table.written.push_back({number_text(total.sums[i]), number_text(passed.sums[i]),
                                 number_text(total.sumw2[i]), number_text(passed.sumw2[i])});
      else
        table.written.push_back({number_text(total.slots[i]), number_text(passed.slots[i]),
                                 number_text(total.slots[i]), number_text(passed.slots[i])});
      // Cannot trigger for weighted histograms, whose slots are zeros.
      if (passed.slots[i] > total.slots[i])
        fail("histogram '" + passed.path + "': slot " + std::to_string(i) + " (bin " +
             bin_text(total, i) + ") holds " + std::to_string(passed.slots[i]) +
             " passed entries, above the " + std::to_string(total.slots[i]) + " of '" + total.path +
             "'");
      ResultRow row;
      row.name = name;
      row.flange = flange;
      row.crystal = crystal;
      // With x alone, i stays below nx, so i % nx is i itself and the same lines serve both kinds
      // of histogram.
      const std::size_t nx = total.edges.size() + 1;
      row.bin_low = low_of(total.edges, i % nx);
      row.bin_high = high_of(total.edges, i % nx);
      if (!total.y_edges.empty()) {
        row.two_d = true;
        row.y_low = low_of(total.y_edges, i / nx);
        row.y_high = high_of(total.y_edges, i / nx);
      }
      row.total = total.slots[i];
      row.passed = passed.slots[i];
      row.interval = interval;
      table.rows.push_back(std::move(row));
      // Both counts of the row are traced to the total's path; the passed histogram is not
      // recorded.
      table.objects.push_back(total.path);
    }
  }

  // The branches that the whole array's titles name: the x axis's title, and
  // the passed rule in "<name>: passed entries (<branch> != 0)".
  EfficiencyBranches branches_of(const std::string& name, const Counts& total,
                                 const Counts& passed) const {
    EfficiencyBranches b;
    b.file = path_;
    b.x_branch = total.x_title;
    b.y_branch = total.y_title;
    const std::string start = name + ": passed entries (";
    const std::string end = " != 0)";
    // "Eff: passed entries (ok != 0)" gives "ok". A title of another form leaves the branch empty,
    // and read() then does not look for the flange term.
    if (starts_with(passed.title, start) && ends_with(passed.title, end) &&
        passed.title.size() > start.size() + end.size())
      b.passed_branch =
          passed.title.substr(start.size(), passed.title.size() - start.size() - end.size());
    // "(selected by S)", "(weighted by W)" or "(selected by S; weighted by W)":
    // neither an expression nor a branch holds a ';'.
    const std::string rules = name + ": entries (";
    // For "Eff: entries (selected by E > 5; weighted by w)" the rule is the text in the
    // parentheses. The cut falls at 17, the selection is the 5 characters from position 12, "E >
    // 5", and the rest, "weighted by w", gives the weight "w".
    if (starts_with(total.title, rules) && ends_with(total.title, ")")) {
      std::string rule = total.title.substr(rules.size(), total.title.size() - rules.size() - 1);
      const std::string selected = "selected by ", weighted = "weighted by ";
      if (starts_with(rule, selected)) {
        const std::size_t cut = rule.find("; ");
        b.selection = rule.substr(
            selected.size(), cut == std::string::npos ? std::string::npos : cut - selected.size());
        // Leaves just the weight's part for the test below, or nothing when there was only a
        // selection.
        rule = cut == std::string::npos ? "" : rule.substr(cut + 2);
      }
      if (starts_with(rule, weighted)) b.weight = rule.substr(weighted.size());
    }
    return b;
  }

  std::string path_;
  RootFile file_;
  // Empty until load_infos() has run.
  StreamerInfos infos_;
  std::set<std::string> two_d_;  // the efficiencies whose totals are TH2D
};

}  // namespace

// The reader, and the file it holds, last for this call; the table returned keeps its own copies
// of all it needs.
ResultsTable read_root_results(const std::string& path) {
  return ResultsFileReader(path).read();
}

}  // namespace qel
