/*
 * Builds the table of refused merges from one good results file. Damaged copies of its text are
 * derived first, by cutting, dropping or renaming rows, and the returned rows then pair such a
 * copy, or the name of another file, with the full error message. The messages quote file names,
 * line numbers and values, so they hold only for a good file with the layout and counts that the
 * header describes.
 */
#include "CsvRefusals.h"

#include "CsvText.h"

namespace merge_tests {

using testing_support::kResultsHeader;
using testing_support::line_range;
using testing_support::replaced;
using testing_support::with_field;

// Lines are numbered from 1 and fields from 0 in the with_field calls: field 1 is the flange, 2
// the lower bin edge, 4 the total, 5 the passed count, 6 the efficiency, 7 the lower error, 9
// x_mean and 10 x_mean_passed.
std::vector<RefusalCase> csv_refusal_cases(const std::string& good) {
  const std::string other_header = replaced(good, "bin_low,bin_high", "low,high");
  const std::string cut_in_line = good.substr(0, good.size() - 5);
  const std::string extra_flange = good + replaced(line_range(good, 12, 16), "Eff,7,", "Eff,9,");
  const std::string other_flange =
      line_range(good, 1, 11) + replaced(line_range(good, 12, 16), "Eff,7,", "Eff,8,");
  const std::string no_underflow = line_range(good, 1, 6) + line_range(good, 8, 16);
  return {
      {"missing file",
       std::nullopt,
       {"none.csv"},
       "none.csv: cannot open results file: No such file or directory"},
      {"folder",
       std::nullopt,
       {"folder.csv"},
       "folder.csv: cannot open results file: Is a directory"},
      {"empty file",
       "",
       {"part.csv"},
       std::string("part.csv:1: empty; expected the header '") + kResultsHeader + "'"},
      {"other header",
       other_header,
       {"part.csv"},
       std::string("part.csv:1: expected the header '") + kResultsHeader +
           "', found 'name,flange,low,high,total,passed,efficiency,error_low,error_high'"},
      {"binary file",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\n",
                   10),
       {"part.csv"},
       std::string("part.csv:1: expected the header '") + kResultsHeader +
           "', found '?ELF????"
           "?'"},
      {"header only",
       std::string(kResultsHeader) + "\n",
       {"part.csv"},
       "part.csv:2: no rows after the header: the file is truncated"},
      {"cut inside a line",
       cut_in_line,
       {"part.csv"},
       "part.csv:16: the last line has no end of line: the file is truncated"},
      {"cut inside a block",
       line_range(good, 1, 14),
       {"part.csv"},
       "part.csv:15: the file ends inside efficiency 'Eff', flange 7, after bin [10, 20) (no "
       "overflow row up to inf): truncated"},
      {"missing flange",
       line_range(good, 1, 11),
       {"part.csv"},
       "part.csv:12: the file ends where good.csv:12 goes on with efficiency 'Eff', flange 7, bin "
       "[-inf, 0): the files come from other efficiency definitions or flanges"},
      {"extra flange",
       extra_flange,
       {"part.csv"},
       "part.csv:17: efficiency 'Eff', flange 9, bin [-inf, 0) is not in good.csv, which ends "
       "before line 17: the files come from other efficiency definitions or flanges"},
      {"other flange",
       other_flange,
       {"part.csv"},
       "part.csv:12: flange 8 of efficiency 'Eff' where good.csv:12 has flange 7: the files list "
       "other flanges"},
      {"other definition",
       replaced(good, "\nEff,", "\nOther,"),
       {"part.csv"},
       "part.csv:2: efficiency 'Other' where good.csv:2 has 'Eff': the files come from other "
       "efficiency definitions"},
      {"other bins",
       std::nullopt,
       {"wide.csv"},
       "wide.csv:3: bin [0, 20) of efficiency 'Eff', flange all where good.csv:3 has bin [0, 10): "
       "the files have other bins"},
      {"missing field",
       replaced(good, "0.5,0.1951821169914687,0.1951821169914687,25,25\n",
                "0.5,0.1951821169914687,25,25\n"),
       {"part.csv"},
       "part.csv:5: expected 11 comma-separated fields, found 10: "
       "'Eff,all,20,30,10,5,0.5,0.1951821169914687,25,25'"},
      {"mean outside its bin",
       with_field(good, 5, 9, "31"),
       {"part.csv"},
       "part.csv:5: x_mean 31 is not inside the row's bin [20, 30)"},
      {"mean not a number",
       with_field(good, 5, 10, "x"),
       {"part.csv"},
       "part.csv:5: x_mean_passed 'x' is not a number"},
      {"count not a number",
       with_field(good, 3, 4, "ten"),
       {"part.csv"},
       "part.csv:3: total 'ten' is not a whole number"},
      {"negative count",
       with_field(good, 3, 5, "-1"),
       {"part.csv"},
       "part.csv:3: passed '-1' is not a whole number"},
      {"count over 64 bits",
       with_field(good, 3, 4, "18446744073709551616"),
       {"part.csv"},
       "part.csv:3: total '18446744073709551616' does not fit in 64 bits"},
      {"count not as written",
       with_field(good, 3, 4, "010"),
       {"part.csv"},
       "part.csv:3: total '010' is not written as qelefficiency writes 10"},
      {"passed above total",
       with_field(good, 4, 5, "11"),
       {"part.csv"},
       "part.csv:4: passed 11 is above total 10"},
      {"efficiency not passed / total",
       with_field(good, 5, 6, "0.4"),
       {"part.csv"},
       "part.csv:5: efficiency '0.4' is not passed / total = 5 / 10 = 0.5"},
      {"error not a number",
       with_field(good, 5, 7, ""),
       {"part.csv"},
       "part.csv:5: error_low '' is not a number"},
      {"empty bin with efficiency",
       with_field(with_field(good, 2, 6, "0"), 2, 7, "0"),
       {"part.csv"},
       "part.csv:2: a bin without entries has efficiency fields '0,0,'; they must be empty"},
      {"gap between bins",
       with_field(good, 4, 2, "11"),
       {"part.csv"},
       "part.csv:4: bin [11, 20) of efficiency 'Eff', flange all does not follow the previous "
       "row's bin [0, 10)"},
      {"flange out of range",
       with_field(good, 7, 1, "19"),
       {"part.csv"},
       "part.csv:7: flange '19' is neither 'all' nor a flange from 1 to 18"},
      {"block without underflow",
       no_underflow,
       {"part.csv"},
       "part.csv:7: efficiency 'Eff', flange 3 starts with bin [0, 10); each efficiency and flange "
       "starts with the underflow, from -inf"},
      {"sum over 64 bits",
       with_field(good, 3, 4, "18446744073709551615"),
       {"part.csv"},
       "part.csv:3: total 18446744073709551615 of efficiency 'Eff', flange all, bin [0, 10) added "
       "to 10 overflows 64 bits"},
      {"same file twice",
       std::nullopt,
       {"./good.csv"},
       "./good.csv: given twice; each results file is added once"},
  };
}

}  // namespace merge_tests
