// The types of the branches an efficiency reads: every numeric type as x, every
// integer type or Bool_t as passed, every integer type as Flange; what is
// refused and how it is reported; types that differ between files; and the
// warning when per-flange results cannot be made.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BranchKind.h"
#include "CsvText.h"
#include "DetectorManager.h"
#include "Errors.h"
#include "RootHistogramsCalib.h"
#include "RootInput.h"
#include "RootOutput.h"
#include "RunSettings.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// One input file of a run: a tree fixture, written as a ROOT file, or (made by
// text_tree() and geant4_csv()) a text tree or Geant4 CSV ntuple written as it
// is, which only our subset reads.
struct Input {
  Input(const char* tree) : text(tree) {}
  Input(std::string tree) : text(std::move(tree)) {}
  std::string text;
  bool as_text = false;
  const char* suffix = ".txt";
};

[[maybe_unused]] Input text_tree(std::string text) {
  Input input(std::move(text));
  input.as_text = true;
  return input;
}

// A CSV ntuple of title SimulatedTree with the columns `columns` ("double X",
// ...) and the rows `rows`.
[[maybe_unused]] Input geant4_csv(const std::vector<std::string>& columns,
                                  const std::string& rows) {
  std::string text =
      "#class tools::wcsv::ntuple\n#title SimulatedTree\n#separator 44\n#vector_separator 59\n";
  for (const auto& column : columns) text += "#column " + column + "\n";
  Input input = text_tree(text + rows);
  input.suffix = ".csv";
  return input;
}

class BranchTypesTest : public ::testing::Test {
 protected:
  // Runs a pass over `inputs` (written to in0.root or
  // in0.txt, in1.root, ...: see input()) with the efficiency lines
  // `efficiencies`; with `detectors`, flanges 1 and 2 are listed. Returns what
  // was warned.
  std::string run(const std::vector<Input>& inputs, const std::string& efficiencies,
                  bool detectors = false) {
    qel::RunSettings settings;
    settings.EfficiencyFile = efficiency_file(efficiencies);
    settings.ConfigurationFile = detectors ? exogam : "";
    inputs_.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string name = "in" + std::to_string(i);
      inputs_.push_back(
          inputs[i].as_text
              ? dir.write(name + inputs[i].suffix, inputs[i].text).string()
              : testing_support::write_tree(dir, name + ".root", inputs[i].text).string());
    }
    settings.InputFiles = inputs_;

    std::ostringstream warnings;
    RootInput input;
    RootOutput results(output);
    RootHistogramsCalib histograms("Efficiency");
    QelL::DetectorManager manager(settings, input, results, histograms);
    manager.SetWarningStream(warnings);
    manager.RunPass();
    return warnings.str();
  }

  std::string error_of_run(const std::vector<Input>& inputs, const std::string& efficiencies,
                           bool detectors = false) {
    try {
      run(inputs, efficiencies, detectors);
    } catch (const qel::Error& error) {
      return error.what();
    }
    ADD_FAILURE() << "the run succeeded";
    return "";
  }

  // "total/passed" of each row of efficiency `name` for `flange`, from the
  // underflow to the overflow.
  std::vector<std::string> counts(const std::string& flange, const std::string& name = "E") {
    std::vector<std::string> found;
    for (const auto& f : testing_support::csv_rows(read_file(output)))
      if (f.size() >= 6 && f[0] == name && f[1] == flange) found.push_back(f[4] + "/" + f[5]);
    return found;
  }

  // "total/passed" of every bin of efficiency E over 2 bins of [0, 100), and
  // of the underflow and overflow, for rows of x values and passed flags.
  static std::vector<std::string> binned(const std::vector<std::pair<long double, bool>>& rows) {
    long long total[4] = {}, passed[4] = {};
    for (const auto& [x, pass] : rows) {
      const int bin = x < 0 ? 0 : x < 50 ? 1 : x < 100 ? 2 : 3;
      ++total[bin];
      passed[bin] += pass ? 1 : 0;
    }
    std::vector<std::string> found;
    for (int i = 0; i < 4; ++i)
      found.push_back(std::to_string(total[i]) + "/" + std::to_string(passed[i]));
    return found;
  }

  // The path of input `i` of the last run.
  const std::string& input(std::size_t i) const { return inputs_.at(i); }

  std::string efficiency_file(const std::string& lines) {
    eff = dir.write("eff.txt", lines).string();
    return eff;
  }

  TempDir dir;
  std::string eff;
  const std::string exogam =
      dir.write("exogam.txt", "Exogam Flange 1 Distance 147\nExogam Flange 2 Distance 147\n")
          .string();
  const std::string output = (dir.path() / "results.csv").string();
  std::vector<std::string> inputs_;
};

using Counts = std::vector<std::string>;

TEST_F(BranchTypesTest, EveryNumericTypeServesAsXBranch) {
  struct Case {
    char letter;
    const char* x[3];  // with passed flags 1, 0, 1
    Counts expected;   // 2 bins over [0, 2): underflow, [0, 1), [1, 2), overflow
  };
  // Values that a wrong conversion would put in another bin: fractions, values
  // beyond the range of a narrower or signed type, negative ones.
  const Case cases[] = {
      {'D', {"0.5", "1.5", "-0.25"}, {"1/1", "1/1", "1/0", "0/0"}},
      {'F', {"0.75", "1.75", "2.5"}, {"0/0", "1/1", "1/0", "1/1"}},
      {'I', {"-3", "0", "1"}, {"1/1", "1/0", "1/1", "0/0"}},
      {'i', {"0", "1", "4294967295"}, {"0/0", "1/1", "1/0", "1/1"}},
      {'L', {"-9000000000", "1", "1"}, {"1/1", "0/0", "2/1", "0/0"}},
      {'l', {"18446744073709551615", "0", "0"}, {"0/0", "2/1", "0/0", "1/1"}},
      {'S', {"-32768", "1", "0"}, {"1/1", "1/1", "1/0", "0/0"}},
      {'s', {"65535", "1", "1"}, {"0/0", "0/0", "2/1", "1/1"}},
      {'O', {"0", "1", "1"}, {"0/0", "1/1", "2/1", "0/0"}},
      // Text trees hold no Char_t or UChar_t; ROOT files do.
      {'B', {"-1", "1", "127"}, {"1/1", "0/0", "1/0", "1/1"}},
      {'b', {"255", "0", "1"}, {"0/0", "1/0", "1/1", "1/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string tree = std::string("X/") + c.letter + ":P/I\n" + c.x[0] + " 1\n" + c.x[1] +
                             " 0\n" + c.x[2] + " 1\n";
    run({tree}, "Efficiency E X 2 0 2 P\n");
    EXPECT_EQ(counts("all"), c.expected);
  }
}

#ifdef READS_TEXT_TREES
TEST_F(BranchTypesTest, EveryCsvColumnTypeIsReadAsItsRootTypeAsXAndAsPassed) {
  struct Case {
    const char* word;
    std::vector<std::pair<const char*, long double>> x;  // cells and their values
    const char* not_zero;  // a passed cell that a narrowing conversion would make 0
  };
  // A char is the byte itself ('0' is 48); a uchar above 127 falls in the
  // overflow, where a signed char would fall in the underflow.
  const Case cases[] = {
      {"char", {{"0", 48}, {"A", 65}, {"z", 122}, {"\x01", 1}}, "A"},
      {"uchar", {{"\xc8", 200}, {"0", 48}, {"\x7f", 127}}, "\xc8"},
      {"short", {{"-32768", -32768}, {"49", 49}, {"50", 50}}, "-1"},
      {"ushort", {{"65535", 65535}, {"0", 0}, {"99", 99}}, "65535"},
      {"int", {{"-1", -1}, {"0", 0}, {"2147483647", 2147483647}}, "-7"},
      {"uint", {{"4294967295", 4294967295.0L}, {"50", 50}}, "4294967295"},
      {"int64", {{"-9000000000", -9e9L}, {"99", 99}, {"100", 100}}, "4294967296"},
      {"uint64", {{"18446744073709551615", 18446744073709551615.0L}, {"7", 7}}, "4294967296"},
      {"float", {{"49.9999", 49.9999f}, {"-0.001", -0.001f}, {"1e+38", 1e38f}}, nullptr},
      {"double", {{"49.99999", 49.99999}, {"50", 50}, {"-1e-300", -1e-300}}, nullptr},
      {"bool", {{"0", 0}, {"1", 1}}, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // As x, beside a string and a vector column that no efficiency names.
    std::string rows;
    std::vector<std::pair<long double, bool>> expected;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      rows += std::string("a b,") + c.x[i].first + "," + (i % 2 == 0 ? "1" : "0") + ",1;2\n";
      expected.emplace_back(c.x[i].second, i % 2 == 0);
    }
    run({geant4_csv({"string Name", std::string(c.word) + " X", "int P", "double[] V"}, rows)},
        "Efficiency E X 2 0 100 P\n");
    EXPECT_EQ(counts("all"), binned(expected));
    if (c.not_zero == nullptr) continue;
    // As passed: every row passes, whatever the type.
    run({geant4_csv({"double X", std::string(c.word) + " P"},
                    std::string("10,") + c.not_zero + "\n60," + c.not_zero + "\n")},
        "Efficiency E X 2 0 100 P\n");
    EXPECT_EQ(counts("all"), binned({{10, true}, {60, true}}));
  }
}

TEST_F(BranchTypesTest, CsvColumnsAreCheckedAsTheirRootTypes) {
  struct Case {
    std::vector<Input> inputs;
    const char* problem;  // after "branch 'X' (asked for by eff.txt:1) is "
    std::size_t file;     // the file named
  };
  const Case cases[] = {
      {{geant4_csv({"double X", "float P"}, "1,1\n")}, "", 0},
      {{geant4_csv({"double[] X", "int P"}, "1;2,1\n")},
       "an STL container; only one value per entry can be binned",
       0},
      {{geant4_csv({"string X", "int P"}, "a,1\n")},
       "a string; only one value per entry can be binned",
       0},
      // Chained after a ROOT file whose X is a double.
      {{"X/D:P/I\n1 1\n", geant4_csv({"float X", "int P"}, "1,1\n")},
       "Float_t, but Double_t in ",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const std::string message = error_of_run(c.inputs, "Efficiency E X 2 0 2 P\n");
    const std::string branch = std::string(c.problem).empty() ? "P" : "X";
    const std::string problem =
        std::string(c.problem).empty()
            ? "Float_t; a passed branch must be of an integer type or Bool_t"
            : c.problem;
    const std::string expected = input(c.file) + ": tree 'SimulatedTree': branch '" + branch +
                                 "' (asked for by " + eff + ":1) is " + problem;
    EXPECT_EQ(message.substr(0, expected.size()), expected);
  }
}
#endif

TEST_F(BranchTypesTest, EveryIntegerTypeOrBoolServesAsPassedBranch) {
  struct Case {
    char letter;
    const char* not_zero;  // a value that a narrowing conversion would turn into 0
  };
  const Case cases[] = {{'I', "-7"},         {'i', "4294967295"}, {'L', "4294967296"},
                        {'l', "4294967296"}, {'S', "-1"},         {'s', "65535"},
                        {'O', "1"},          {'B', "-128"},       {'b', "255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    // The float branch is asked for by no efficiency: it does not matter.
    const std::string tree = std::string("X/D:Other/F:P/") + c.letter + "\n" +
                             "0.5 1 0\n0.5 1 1\n0.5 1 " + c.not_zero + "\n";
    run({tree}, "Efficiency E X 2 0 2 P\n");
    EXPECT_EQ(counts("all"), (Counts{"0/0", "3/2", "0/0", "0/0"}));
  }
}

TEST_F(BranchTypesTest, EveryIntegerTypeServesAsFlangeBranch) {
  struct Case {
    char letter;
    const char* unlisted;  // no listed flange, though it may wrap onto one as an int
  };
  const Case cases[] = {{'I', "-1"}, {'i', "4294967295"}, {'L', "4294967298"}, {'l', "4294967297"},
                        {'S', "-2"}, {'s', "65535"},      {'B', "-1"},         {'b', "255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    const std::string tree = std::string("X/F:P/O:Flange/") + c.letter + "\n" +
                             "0.5 1 1\n0.5 1 2\n0.5 1 2\n0.5 0 1\n0.5 1 " + c.unlisted + "\n";
    // The passed entry of the unlisted value is warned about, by its own value.
    EXPECT_EQ(run({tree}, "Efficiency E X 2 0 2 P\n", true),
              "qelefficiency: warning: " + exogam +
                  ": 1 passed entry has a Flange value not in this list: " + c.unlisted +
                  " (1 entry); they count in the whole array's results but in no flange's "
                  "(flanges are numbered 1 to 18: does the input number them otherwise?)\n");
    EXPECT_EQ(counts("all"), (Counts{"0/0", "5/4", "0/0", "0/0"}));
    EXPECT_EQ(counts("1"), (Counts{"0/0", "5/1", "0/0", "0/0"}));
    EXPECT_EQ(counts("2"), (Counts{"0/0", "5/2", "0/0", "0/0"}));
  }
}

TEST_F(BranchTypesTest, BranchUnfitForItsRoleNamesFileTreeBranchAndLine) {
  struct Case {
    Input tree;
    const char* efficiency;  // the second line of the efficiency file
    const char* branch;
    const char* problem;  // after "branch '...' (asked for by eff.txt:2) is "
  };
  const Case cases[] = {
      // A missing branch is told the names the tree holds (few here: all).
      {"X/D:P/I\n1 1\n", "Efficiency E Energy 2 0 2 P", "Energy",
       "missing; the tree holds 'X', 'P'"},
      {"X/D:P/I\n1 1\n", "Efficiency E X 2 0 2 Full", "Full", "missing; the tree holds 'X', 'P'"},
#ifdef READS_TEXT_TREES
      // String branches: text trees hold them, our ROOT-file writer does not
      // (RootFileBadInputTest runs one from a real ROOT file).
      {text_tree("X/D:P/I:Name/C\n1 1 a\n"), "Efficiency E Name 2 0 2 P", "Name",
       "a string; only one value per entry can be binned"},
      {text_tree("X/D:P/I:Name/C\n1 1 a\n"), "Efficiency E X 2 0 2 Name", "Name",
       "a string; only one value per entry can be counted as passed"},
#endif
      {"X/D:P/I:F/F\n1 1 1\n", "Efficiency E X 2 0 2 F", "F",
       "Float_t; a passed branch must be of an integer type or Bool_t"},
      {"X/D:P/I\n1 1\n", "Efficiency E P 2 0 2 X", "X",
       "Double_t; a passed branch must be of an integer type or Bool_t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.efficiency);
    // The first line asks for fit branches: the message must name the second.
    const std::string message =
        error_of_run({c.tree}, std::string("Efficiency Good X 2 0 2 P\n") + c.efficiency + "\n");
    EXPECT_EQ(message, input(0) + ": tree 'SimulatedTree': branch '" + c.branch +
                           "' (asked for by " + eff + ":2) is " + c.problem);
  }
}

TEST_F(BranchTypesTest, TypeThatDiffersBetweenFilesNamesBothFilesAndTypes) {
  struct Case {
    const char* first;
    const char* second;
    bool detectors;
    const char* branch;
    const char* types;  // "<in the second file>, but <in the first>"
  };
  const Case cases[] = {
      {"X/D:P/I\n1 1\n", "X/F:P/I\n1 1\n", false, "X", "Float_t, but Double_t"},
      {"X/D:P/I\n1 1\n", "X/D:P/i\n1 1\n", false, "P", "UInt_t, but Int_t"},
      {"X/D:P/I:Flange/I\n1 1 1\n", "X/D:P/I:Flange/s\n1 1 1\n", true, "Flange",
       "UShort_t, but Int_t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.types);
    // An empty file between them has no branches to compare.
    const std::string message =
        error_of_run({c.first, "X/L:P/L\n", c.second}, "Efficiency E X 2 0 2 P\n", c.detectors);
    const std::string asked_by = c.detectors ? exogam : eff + ":1";
    EXPECT_EQ(message, input(2) + ": tree 'SimulatedTree': branch '" + c.branch +
                           "' (asked for by " + asked_by + ") is " + c.types + " in " + input(0) +
                           "; a branch must have one type in every file of the chain");
  }
}

TEST_F(BranchTypesTest, FileWithoutIntegerFlangeGivesOneWarningAndWholeArrayResults) {
  const std::string with_flange = "X/D:P/I:Flange/I\n0.5 1 1\n";
  struct Case {
    std::vector<Input> inputs;
    const char* warning;  // after "qelefficiency: warning: <input N>: tree 'SimulatedTree' "
  };
  const Case cases[] = {
      {{with_flange, "X/D:P/I\n0.5 1\n"}, "has no integer branch 'Flange'"},
      // A branch whose name may be a typo of it is named; others are not.
      {{with_flange, "X/D:P/I:flange/I\n0.5 1 1\n"},
       "has no integer branch 'Flange' (it holds 'flange')"},
      {{with_flange, "X/D:P/I:Flange/F\n0.5 1 1\n"},
       "has no integer branch 'Flange' (it is Float_t)"},
      {{"X/D:P/I:Flange/O\n0.5 1 1\n", with_flange},
       "has no integer branch 'Flange' (it is Bool_t)"},
#ifdef READS_TEXT_TREES
      // A string Flange, in a text tree chained after a ROOT file.
      {{with_flange, text_tree("X/D:P/I:Flange/C\n0.5 1 a\n")},
       "has no integer branch 'Flange' (it is a string)"},
#endif
      {{with_flange, "X/D:P/I\n0.5 1\n", "X/D:P/I\n0.5 1\n", "X/D:P/I\n0.5 1\n"},
       "has no integer branch 'Flange' (nor do 2 other files)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    const std::string warnings = run(c.inputs, "Efficiency E X 2 0 2 P\n", true);
    const std::size_t first = c.inputs[0].text == with_flange ? 1 : 0;
    EXPECT_EQ(warnings, "qelefficiency: warning: " + input(first) + ": tree 'SimulatedTree' " +
                            c.warning + ": the results are whole-array only\n");
    EXPECT_EQ(counts("all")[1],
              std::to_string(c.inputs.size()) + "/" + std::to_string(c.inputs.size()));
    EXPECT_TRUE(counts("1").empty());
  }
}

TEST_F(BranchTypesTest, FlangeIsNotLookedForWithoutADetectorList) {
  // No detector list: a Flange branch that is missing or no integer is no matter.
  for (const char* tree : {"X/D:P/I\n0.5 1\n", "X/D:P/I:Flange/F\n0.5 1 1\n"}) {
    SCOPED_TRACE(tree);
    EXPECT_EQ(run({tree}, "Efficiency E X 2 0 2 P\n"), "");
    EXPECT_EQ(counts("all"), (Counts{"0/0", "1/1", "0/0", "0/0"}));
  }
}

#ifdef READS_TEXT_TREES
TEST_F(BranchTypesTest, StringBranchAskedForByNoEfficiencyDoesNotMatter) {
  // Text trees only: our ROOT-file writer holds no strings.
  run({text_tree("Name/C:X/D:P/I\na 0.5 0\nb 0.5 1\nc 0.5 -7\n")}, "Efficiency E X 2 0 2 P\n");
  EXPECT_EQ(counts("all"), (Counts{"0/0", "3/2", "0/0", "0/0"}));
}
#endif

// Kinds that text trees cannot hold (arrays, leaf lists, objects), told from
// what a tree says about the leaf.
TEST(BranchKind, TellsOneNumberPerEntryFromEveryOtherKind) {
  const auto facts = [](std::string type_name) {
    qel::LeafFacts f;
    f.found = true;
    f.has_leaf = true;
    f.type_name = std::move(type_name);
    return f;
  };
  struct Case {
    const char* what;
    qel::LeafFacts facts;
    std::optional<qel::NumericType> type;
    const char* kind;
  };
  auto string = facts("Char_t");
  string.is_string = true;
  auto variable = facts("Float_t");
  variable.has_leaf_count = true;  // its length is the count of the entry last read
  auto fixed = facts("Double_t");
  fixed.len = 3;
  auto leaf_list = facts("");
  leaf_list.has_leaf = false;  // no leaf has the branch's name
  leaf_list.leaves = 2;
  auto element = facts("vector<float>");
  element.branch_class = "TBranchElement";
  auto split = facts("Int_t");
  split.sub_branches = 2;
  // Members of split objects: a TBranchElement with its TLeafElement's type.
  const auto member = [&](std::string type_name) {
    auto f = facts(std::move(type_name));
    f.branch_class = "TBranchElement";
    f.leaf_class = "TLeafElement";
    return f;
  };
  auto whole_object = member("TWhatever");
  whole_object.sub_branches = 2;
  auto member_array = member("Int_t");
  member_array.len = 6;
  auto collection_member = member("Float_t");
  collection_member.has_leaf_count = true;
  collection_member.counted_by_collection = true;
  auto ambiguous = facts("Int_t");
  ambiguous.candidates = {"evtinfo.nprotons", "evtinfomc.nprotons"};
  const Case cases[] = {
      {"Char_t", facts("Char_t"), qel::NumericType::kChar, ""},
      {"ULong64_t", facts("ULong64_t"), qel::NumericType::kULong64, ""},
      {"Bool_t", facts("Bool_t"), qel::NumericType::kBool, ""},
      {"missing", qel::LeafFacts{}, std::nullopt, "missing"},
      {"string", string, std::nullopt, "a string"},
      {"variable", variable, std::nullopt, "a variable-length array"},
      {"fixed", fixed, std::nullopt, "a fixed-size array"},
      {"leaf list", leaf_list, std::nullopt, "a leaf list"},
      {"STL container", element, std::nullopt, "an STL container"},
      {"member Int_t", member("Int_t"), qel::NumericType::kInt, ""},
      {"member Bool_t", member("Bool_t"), qel::NumericType::kBool, ""},
      {"member ULong_t", member("ULong_t"), qel::NumericType::kULong, ""},
      {"member object", member("TLorentzVector"), std::nullopt, "an object"},
      {"member string", member("string"), std::nullopt, "an STL container"},
      {"member Double32_t", member("Double32_t"), std::nullopt, "a packed float (Double32_t)"},
      {"whole object", whole_object, std::nullopt, "an object"},
      {"member array", member_array, std::nullopt, "a fixed-size array"},
      {"collection member", collection_member, std::nullopt,
       "a member of a split collection's elements"},
      {"ambiguous", ambiguous, std::nullopt,
       "ambiguous: it names 2 branches of the tree ('evtinfo.nprotons', 'evtinfomc.nprotons')"},
      {"split", split, std::nullopt, "a branch with sub-branches"},
      {"other type", facts("Long_t"), std::nullopt, "of type 'Long_t', not a number"},
      {"Float16_t", facts("Float16_t"), std::nullopt, "a packed float (Float16_t)"},
      {"Double32_t", facts("Double32_t"), std::nullopt, "a packed float (Double32_t)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const qel::BranchKind kind = qel::branch_kind(c.facts);
    EXPECT_EQ(kind.type, c.type);
    EXPECT_EQ(kind.what, c.kind);
  }
}

}  // namespace
