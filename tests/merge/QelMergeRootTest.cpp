// The built qelmerge program on ROOT results files written by the built
// qelefficiency: ROOT parts alone or with CSV parts against one run, read back
// through the record layers, and every damaged part it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CsvText.h"
#include "QelMergeProgram.h"
#include "RootResultsFile.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

namespace rs = qel_root_subset;
using merge_tests::QelMergeProgram;
using testing_support::counted_tree;
using testing_support::doubles_of;
using testing_support::histogram_named;
using testing_support::histograms_of;
using testing_support::objects_of;
using testing_support::read_file;
using testing_support::replaced;
using testing_support::same_object;
using testing_support::StoredHistogram;
using testing_support::varied_tree;
using testing_support::write_histograms;
using testing_support::write_tree;

// One chain of three trees is counted once whole and again in six slices, each slice written as
// both CSV and ROOT. Merges of those parts must give the bytes of whole.csv and the objects of
// whole.root, whatever the order or mix of formats. The first merges run without -E, so the
// titles' branch names have to come from the ROOT parts; the later ones give -E or show what CSV
// parts lack.
TEST_F(QelMergeProgram, RootPartsAloneOrWithCsvPartsMergeToOneRunsCsvAndRootFile) {
  write_tree(dir_, "run1.root", varied_tree(30, 0));
  write_tree(dir_, "run2.root", varied_tree(20, 30));
  write_tree(dir_, "run3.root", varied_tree(25, 50));
  const std::vector<std::string> chain = {"run1.root", "run2.root", "run3.root"};
  efficiency(chain, "eff.txt", 0, -1, "whole.csv");
  efficiency(chain, "eff.txt", 0, -1, "whole.root");
  std::vector<std::string> root_parts, csv_parts, mixed_parts;
  // The slices start at 0, 17, 34, 51, 68 and 85. Taking the first argument of varied_tree as its
  // number of entries, the chain has 30 + 20 + 25 = 75, so the slice from 68 is cut short and the
  // one from 85 counts nothing; both must still merge.
  for (int slice = 0; slice < 6; ++slice) {
    const std::string part = "part" + std::to_string(slice);
    efficiency(chain, "eff.txt", slice * 17, 17, part + ".root");
    efficiency(chain, "eff.txt", slice * 17, 17, part + ".csv");
    root_parts.push_back(part + ".root");
    csv_parts.push_back(part + ".csv");
    // Even slices are taken as CSV and odd ones as ROOT, so the formats alternate and a CSV part
    // comes first.
    mixed_parts.push_back(part + (slice % 2 == 0 ? ".csv" : ".root"));
  }
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // The newline before the name ties the match to the start of a row. Without flange 7 rows the
  // comparisons below would pass without testing per-flange counts.
  ASSERT_NE(whole.find("\nAngle,7,"), std::string::npos) << "the fixture has per-flange rows";
  const auto whole_objects = objects_of(dir_.path() / "whole.root");
  ASSERT_EQ(whole_objects.count("flange_07/Angle_f7_passed"), 1u);
  // The parts hold TEfficiency objects, whose histograms are the block's.
  ASSERT_EQ(whole_objects.count("flange_07/Angle_f7"), 1u);
  ASSERT_EQ(whole_objects.at("flange_07/Angle_f7")->class_name, "TEfficiency");
  // The passed histogram is stored twice, inside the TEfficiency and as a TH1D of its own, and the
  // two copies must agree.
  EXPECT_TRUE(same_object(whole_objects.at("flange_07/Angle_f7")->object("fPassedHistogram"),
                          whole_objects.at("flange_07/Angle_f7_passed")));

  const auto merge = [&](const std::string& output, std::vector<std::string> parts) {
    std::vector<std::string> args = {"-O", output};
    args.insert(args.end(), parts.begin(), parts.end());
    const auto result = run(QELMERGE_PATH, args);
    // EXPECT lets the caller's comparisons run even after a failed merge, which shows how far the
    // output is off.
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
  };
  auto reversed = root_parts;
  std::reverse(reversed.begin(), reversed.end());
  auto rotated = mixed_parts;
  // The order becomes parts 3, 4, 5, 0, 1, 2, which puts part3.root in front where the unrotated
  // set starts with part0.csv.
  std::rotate(rotated.begin(), rotated.begin() + 3, rotated.end());
  // A ROOT part named as if it were CSV: the content decides.
  std::filesystem::copy_file(dir_.path() / "part2.root", dir_.path() / "part2-root.csv");
  // A record is found by its part's name, so a copy without one would be a part lacking its record
  // among parts that have theirs.
  if (std::filesystem::exists(dir_.path() / "part2.root.slice"))  // its record goes with it
    std::filesystem::copy_file(dir_.path() / "part2.root.slice",
                               dir_.path() / "part2-root.csv.slice");
  auto renamed = root_parts;
  // Index 2 is the place of part2.root, so the set still holds each slice once.
  renamed[2] = "part2-root.csv";
  const std::vector<std::pair<const char*, std::vector<std::string>>> sets = {
      {"ROOT parts", root_parts},
      {"ROOT parts reversed", reversed},
      {"mixed parts", mixed_parts},
      {"mixed parts rotated", rotated},
      {"a ROOT part named .csv", renamed}};
  for (const auto& [what, parts] : sets) {
    SCOPED_TRACE(what);
    merge("merged.csv", parts);
    EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
    merge("merged.root", parts);
    const auto merged = objects_of(dir_.path() / "merged.root");
    // With equal sizes, finding each expected path in the merged file also rules out extra
    // objects.
    ASSERT_EQ(merged.size(), whole_objects.size());
    for (const auto& [path, object] : whole_objects) {
      SCOPED_TRACE(path);
      ASSERT_EQ(merged.count(path), 1u);
      EXPECT_TRUE(same_object(merged.at(path), object));
    }
  }

  // One ROOT part merges to its own CSV (a slice of the chain: allowed incomplete).
  ASSERT_EQ(
      run(QELMERGE_PATH, {"-O", "single.csv", "--allow-incomplete", "part1.root"}).exit_status, 0);
  // part1.csv and part1.root were counted over the same entries from 17 on, so the conversion can
  // be checked byte for byte.
  EXPECT_EQ(read_file(dir_.path() / "single.csv"), read_file(dir_.path() / "part1.csv"));

  // Given the definitions, CSV parts merge to one run's ROOT file, as -O or
  // as --root-output beside the CSV; ROOT parts are checked against them.
  const auto same_objects = [&](const std::string& file) {
    SCOPED_TRACE(file);
    const auto merged = objects_of(dir_.path() / file);
    // A failed ASSERT leaves this lambda and not the test, so the remaining part sets are still
    // tried.
    ASSERT_EQ(merged.size(), whole_objects.size());
    for (const auto& [path, object] : whole_objects) {
      SCOPED_TRACE(path);
      ASSERT_EQ(merged.count(path), 1u);
      EXPECT_TRUE(same_object(merged.at(path), object));
    }
  };
  for (const auto& [what, parts] : std::vector<std::pair<const char*, std::vector<std::string>>>{
           {"CSV parts", csv_parts}, {"ROOT parts", root_parts}, {"mixed parts", rotated}}) {
    SCOPED_TRACE(what);
    // The -E file supplies the branch names that CSV parts lack, so the three sets must give the
    // same titles as one run.
    std::vector<std::string> args = {"-E", "eff.txt", "-O", "titled.root"};
    args.insert(args.end(), parts.begin(), parts.end());
    auto result = run(QELMERGE_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    same_objects("titled.root");
    // Assigning the list anew drops the parts added above, so they are appended again after the
    // new options.
    args = {"-E", "eff.txt", "-O", "titled.csv", "--root-output", "beside.root"};
    args.insert(args.end(), parts.begin(), parts.end());
    result = run(QELMERGE_PATH, args);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(read_file(dir_.path() / "titled.csv"), whole);
    same_objects("beside.root");
  }

  // CSV parts alone do not tell the branches: the counts, edges and graphs
  // are the run's, the titles leave the branches out, and a warning says so.
  std::vector<std::string> from_csv_args = {"-O", "from-csv.root"};
  from_csv_args.insert(from_csv_args.end(), csv_parts.begin(), csv_parts.end());
  const auto untitled = run(QELMERGE_PATH, from_csv_args);
  ASSERT_EQ(untitled.exit_status, 0) << untitled.err;
  EXPECT_EQ(untitled.err,
            "qelmerge: warning: the parts do not name the branches of 'Eff', 'Angle': the ROOT "
            "objects' titles leave them out; give -E with the definitions file to title them as "
            "one run does\n");
  const auto from_csv = objects_of(dir_.path() / "from-csv.root");
  ASSERT_EQ(from_csv.size(), whole_objects.size());
  for (const auto& [path, object] : whole_objects) {
    SCOPED_TRACE(path);
    // Whole objects cannot be compared here because the titles differ, so the numbers are compared
    // member by member. at() throws on a path that the merged file lacks, which fails the test.
    const rs::StreamedObject& o = *from_csv.at(path);
    if (object->class_name == "TH1D") {
      EXPECT_EQ(doubles_of(o, "fArray"), doubles_of(*object, "fArray"));
      EXPECT_EQ(doubles_of(*o.object("fXaxis"), "fXbins"),
                doubles_of(*object->object("fXaxis"), "fXbins"));
      EXPECT_EQ(o.object("fXaxis")->text("fTitle"), "");
    } else {
      // These are a graph's points with their lower and upper errors on both axes; they follow
      // from the counts and edges and need no branch name.
      for (const char* member : {"fX", "fY", "fEXlow", "fEXhigh", "fEYlow", "fEYhigh"})
        EXPECT_EQ(doubles_of(o, member), doubles_of(*object, member)) << member;
    }
  }
  // The cut is the part of the title that is lost: one run's file has ' (FullEnergy != 0)' after
  // the same words.
  EXPECT_EQ(from_csv.at("Eff_passed")->text("fTitle"), "Eff: passed entries");
  EXPECT_EQ(whole_objects.at("Eff_passed")->text("fTitle"),
            "Eff: passed entries (FullEnergy != 0)");
}

struct RootRefusalCase {
  // Shown by SCOPED_TRACE, so that a failure in the loop names its case.
  const char* what;
  // Edits good.root's histograms into part.root; none: part.root not written.
  std::function<void(std::vector<StoredHistogram>&)> edit;
  std::vector<std::string> files;  // merged after the first file
  std::string message;             // all of standard error after "qelmerge: "
  // Given first on the command line, it is what the later files are compared with. A case takes
  // good.root where the check needs a ROOT part before it, as for the x branch, which CSV parts do
  // not tell.
  std::string first = "good.csv";
};

TEST_F(QelMergeProgram, RootPartsOfAnEfficiencyWithANameOfHundredsOfBytesMerge) {
  // Its histograms' keys then hold names and titles longer than 255 bytes,
  // which take the long string form.
  const std::string name = "Eff" + std::string(700, 'x');
  // The name has 3 + 700 = 703 bytes, so a histogram's name has 709 with '_total' and 710 with
  // '_passed'.
  dir_.write("long.txt", "Efficiency " + name + " Energy 7 0 70 FullEnergy\n");
  write_tree(dir_, "run.root", varied_tree(30, 0));
  efficiency({"run.root"}, "long.txt", 0, -1, "whole.csv");
  efficiency({"run.root"}, "long.txt", 0, 12, "a.root");
  // Entries 0 to 11 and 12 to 29 together cover the tree, so the merge needs no
  // --allow-incomplete.
  efficiency({"run.root"}, "long.txt", 12, 18, "b.root");
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "a.root", "b.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  const std::string whole = read_file(dir_.path() / "whole.csv");
  // Checks that the reference carries the name uncut, since two equally shortened names would
  // compare equal.
  ASSERT_NE(whole.find(name), std::string::npos);
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"), whole);
}

// Each case merges a good first file with a second one that must be refused, and expects status 1,
// nothing on standard output, one exact message and a folder left as it was. Damaged parts are
// made by editing good.root's histograms in memory and writing them back, so that they differ from
// a valid part in the edit alone.
TEST_F(QelMergeProgram, RefusesRootPartsThatAreNotWholeResultsAndWritesNothing) {
  write_tree(dir_, "run.root", counted_tree());
  dir_.write("eff3.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  // Three bins over 0 to 60 are 20 wide, so the first is [0, 20) against [0, 10) in eff3.txt.
  // theta.txt keeps the bins and changes just the x branch.
  dir_.write("wide.txt", "Efficiency Eff Energy 3 0 60 FullEnergy\n");
  dir_.write("theta.txt", "Efficiency Eff Theta 3 0 30 FullEnergy\n");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.csv");
  efficiency({"run.root"}, "eff3.txt", 0, -1, "good.root");
  efficiency({"run.root"}, "wide.txt", 0, -1, "wide.root");
  efficiency({"run.root"}, "theta.txt", 0, -1, "theta.root");
  auto good = histograms_of(dir_.path() / "good.root");
  // Slots 0-4 of each block: underflow, [0, 10), [10, 20), [20, 30), overflow.
  ASSERT_EQ(histogram_named(good, "Eff_total").h.contents, (std::vector<double>{0, 10, 10, 10, 0}));
  // The edits below rely on the order Eff_total, Eff_passed, the flange 3 pair, the flange 7 pair:
  // begin() + 1 is Eff_passed, resize(4) drops flange 7 and back() belongs to flange 7.
  ASSERT_EQ(good.size(), 6u);  // the whole array, flanges 3 and 7: total and passed each

  const auto set_slot = [](const std::string& name, std::size_t slot, double value) {
    // Captures by value, because the edit runs in the loop below, when these parameters are gone.
    // at() throws on a slot outside the block instead of writing past it.
    return [=](std::vector<StoredHistogram>& h) {
      histogram_named(h, name).h.contents.at(slot) = value;
    };
  };
  const std::string missing_hint =
      "every efficiency and flange has a '_total' and a '_passed' TH1D";
  const RootRefusalCase cases[] = {
      {"a sample, not results",
       nullptr,
       {"run.root"},
       "run.root: no TH1D '<name>_total' in the top directory: not a results file of "
       "qelefficiency"},
      {"a histogram missing",
       [](std::vector<StoredHistogram>& h) {
         // Matches the bare name, since the directory is a field of its own. Eff_f7_total stays
         // behind without its partner.
         h.erase(
             std::remove_if(h.begin(), h.end(),
                            [](const StoredHistogram& s) { return s.h.name == "Eff_f7_passed"; }),
             h.end());
       },
       {"part.root"},
       "part.root: histogram 'flange_07/Eff_f7_passed' is missing: " + missing_hint},
      {"a whole array's histogram missing",
       [](std::vector<StoredHistogram>& h) { h.erase(h.begin() + 1); },
       {"part.root"},
       "part.root: histogram 'Eff_passed' is missing: " + missing_hint},
      {"other bins",
       nullptr,
       {"wide.root"},
       "wide.root: histogram 'Eff_total': bin [0, 20) of efficiency 'Eff', flange all where "
       "good.csv:3 has bin [0, 10): the files have other bins"},
      {"other bins than the ROOT part before",
       nullptr,
       {"wide.root"},
       "wide.root: histogram 'Eff_total': bin [0, 20) of efficiency 'Eff', flange all where "
       "good.root: histogram 'Eff_total' has bin [0, 10): the files have other bins",
       "good.root"},
      {"a fractional content",
       set_slot("Eff_total", 2, 10.5),
       {"part.root"},
       "part.root: histogram 'Eff_total': slot 2 (bin [10, 20)) holds 10.5, not a whole number of "
       "entries"},
      {"a negative content",
       set_slot("Eff_f3_passed", 0, -1),
       {"part.root"},
       "part.root: histogram 'flange_03/Eff_f3_passed': slot 0 (bin [-inf, 0)) holds -1, not a "
       "whole number of entries"},
      {"a content above 2^53",
       set_slot("Eff_f7_total", 4, 9007199254740994.0),
       {"part.root"},
       "part.root: histogram 'flange_07/Eff_f7_total': slot 4 (bin [30, inf)) holds "
       "9007199254740994, above 2^53: the count was rounded, so it cannot be added exactly"},
      {"passed above total",
       set_slot("Eff_passed", 1, 11),
       {"part.root"},
       "part.root: histogram 'Eff_passed': slot 1 (bin [0, 10)) holds 11 passed entries, above "
       "the 10 of 'Eff_total'"},
      {"passed over other edges than total",
       [](std::vector<StoredHistogram>& h) { histogram_named(h, "Eff_f3_passed").h.edges[1] = 11; },
       {"part.root"},
       "part.root: histogram 'flange_03/Eff_f3_passed' has other bins than "
       "'flange_03/Eff_f3_total'"},
      {"other flange",
       [](std::vector<StoredHistogram>& h) {
         // Directory and name change together for both flange 7 histograms, so part.root is
         // consistent by itself and fails in the comparison with good.csv.
         for (auto& s : h) {
           if (s.directory != "flange_07") continue;
           s.directory = "flange_08";
           s.h.name = replaced(s.h.name, "_f7_", "_f8_");
         }
       },
       {"part.root"},
       "part.root: histogram 'flange_08/Eff_f8_total': flange 8 of efficiency 'Eff' where "
       "good.csv:12 has flange 7: the files list other flanges"},
      {"a flange missing",
       [](std::vector<StoredHistogram>& h) { h.resize(4); },
       {"part.root"},
       "part.root: the file ends where good.csv:12 goes on with efficiency 'Eff', flange 7, bin "
       "[-inf, 0): the files come from other efficiency definitions or flanges"},
      {"other x branch",
       nullptr,
       {"theta.root"},
       "theta.root: efficiency 'Eff' has the x branch 'Theta' where good.root has 'Energy': the "
       "files come from other efficiency definitions",
       "good.root"},
      {"an object qelefficiency does not write",
       [](std::vector<StoredHistogram>& h) {
         // The six regular histograms stay complete, so the refusal comes from the added key, a
         // copy of Eff_total whose new name has neither suffix.
         h.push_back(h.front());
         h.back().h.name = "Other";
       },
       {"part.root"},
       "part.root: key 'Other' (TH1D) in the top directory is not an object qelefficiency "
       "writes: not a results file"},
      {"a directory of no flange",
       [](std::vector<StoredHistogram>& h) { h.back().directory = "flange_19"; },
       {"part.root"},
       "part.root: directory 'flange_19' is not a flange's directory 'flange_NN' (01 to 18): not "
       "a results file"},
      {"same file twice",
       nullptr,
       {"./good.root"},
       "./good.root: given twice; each results file "
       "is added once",
       "good.root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With earlier results in place for both formats, a refused merge that truncated or replaced
    // its output would show.
    dir_.write("merged.csv", "earlier merge\n");
    dir_.write("merged.root", "earlier merge\n");
    if (c.edit) {
      // A fresh copy for each case keeps one edit from reaching the next.
      auto histograms = good;
      c.edit(histograms);
      write_histograms(dir_.path() / "part.root", histograms);
    }
    // Taken after the case's inputs are written, so a later difference, such as a left-over
    // temporary file, comes from qelmerge.
    const auto before = folder_contents();
    for (const char* output : {"merged.csv", "merged.root"}) {
      SCOPED_TRACE(output);
      std::vector<std::string> args = {"-O", output, c.first};
      args.insert(args.end(), c.files.begin(), c.files.end());
      const auto result = run(QELMERGE_PATH, args);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, std::string("qelmerge: ") + c.message + "\n");
      EXPECT_EQ(read_file(dir_.path() / output), "earlier merge\n");
      EXPECT_EQ(folder_contents(), before);
    }
    // remove() just returns false where the case wrote no part.root.
    std::filesystem::remove(dir_.path() / "part.root");
  }

  // The unedited copy merges: the refusals come from the edits alone.
  write_histograms(dir_.path() / "part.root", good);
  // The one part has no record and there is no other part with one, so it merges without
  // --allow-incomplete.
  const auto result = run(QELMERGE_PATH, {"-O", "merged.csv", "part.root"});
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // A ROOT part without its slice record carries no exact sums of x: no means.
  EXPECT_EQ(read_file(dir_.path() / "merged.csv"),
            testing_support::without_means(read_file(dir_.path() / "good.csv")));
}

}  // namespace
