// The merge of CSV results files in the library under qelmerge: every file
// the program refuses is refused here already, by the reading and adding of
// parts, with the same message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CsvRefusals.h"
#include "Errors.h"
#include "ResultsMerge.h"
#include "TempDir.h"

namespace {

// qelefficiency's results of counted_tree() over Energy in 3 bins of [0, 30),
// with flanges 3 and 7, and over [0, 60): the files of the program's test.
const char kGood[] =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
    "x_mean_passed\n"
    "Eff,all,-inf,0,0,0,,,,,\n"
    "Eff,all,0,10,10,0,0,0,0.1681491861379764,5,\n"
    "Eff,all,10,20,10,10,1,0.16814918613797636,0,15,15\n"
    "Eff,all,20,30,10,5,0.5,0.1951821169914687,0.1951821169914687,25,25\n"
    "Eff,all,30,inf,0,0,,,,,\n"
    "Eff,3,-inf,0,0,0,,,,,\n"
    "Eff,3,0,10,10,0,0,0,0.1681491861379764,5,\n"
    "Eff,3,10,20,10,0,0,0,0.1681491861379764,15,\n"
    "Eff,3,20,30,10,5,0.5,0.1951821169914687,0.1951821169914687,25,25\n"
    "Eff,3,30,inf,0,0,,,,,\n"
    "Eff,7,-inf,0,0,0,,,,,\n"
    "Eff,7,0,10,10,0,0,0,0.1681491861379764,5,\n"
    "Eff,7,10,20,10,10,1,0.16814918613797636,0,15,15\n"
    "Eff,7,20,30,10,0,0,0,0.1681491861379764,25,\n"
    "Eff,7,30,inf,0,0,,,,,\n";
const char kWide[] =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high,x_mean,"
    "x_mean_passed\n"
    "Eff,all,-inf,0,0,0,,,,,\n"
    "Eff,all,0,20,20,10,0.5,0.13273249183753644,0.13273249183753644,10,15\n"
    "Eff,all,20,40,10,5,0.5,0.1951821169914687,0.1951821169914687,25,25\n"
    "Eff,all,40,60,0,0,,,,,\n"
    "Eff,all,60,inf,0,0,,,,,\n"
    "Eff,3,-inf,0,0,0,,,,,\n"
    "Eff,3,0,20,10,0,0,0,0.1681491861379764,10,\n"
    "Eff,3,20,40,10,5,0.5,0.1951821169914687,0.1951821169914687,25,25\n"
    "Eff,3,40,60,0,0,,,,,\n"
    "Eff,3,60,inf,0,0,,,,,\n"
    "Eff,7,-inf,0,0,0,,,,,\n"
    "Eff,7,0,20,20,10,0.5,0.13273249183753644,0.13273249183753644,10,15\n"
    "Eff,7,20,40,0,0,,,,,\n"
    "Eff,7,40,60,0,0,,,,,\n"
    "Eff,7,60,inf,0,0,,,,,\n";

// The working directory moved into a folder while the object lives, so that
// the files are named as the program's test names them.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

TEST(ResultsMerge, RefusesEveryCsvPartThatTheProgramRefusesWithItsMessage) {
  testing_support::TempDir dir;
  dir.write("good.csv", kGood);
  dir.write("wide.csv", kWide);
  std::filesystem::create_directory(dir.path() / "folder.csv");
  const InFolder here(dir.path());
  ASSERT_NO_THROW(qel::merge_results_files({"good.csv"}));
  for (const auto& c : merge_tests::csv_refusal_cases(kGood)) {
    SCOPED_TRACE(c.what);
    if (c.part) dir.write("part.csv", *c.part);
    std::vector<std::string> paths = {"good.csv"};
    paths.insert(paths.end(), c.files.begin(), c.files.end());
    try {
      qel::merge_results_files(paths);
      ADD_FAILURE() << "merged";
    } catch (const qel::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    std::filesystem::remove(dir.path() / "part.csv");
  }
}

}  // namespace
