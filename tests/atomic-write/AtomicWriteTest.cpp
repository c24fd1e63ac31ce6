// The atomic replacement of a file, on its own: what stands at the path and
// beside it before, during and after a replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "AtomicWrite.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_names;
using testing_support::read_file;
using testing_support::TempDir;

// The names in `dir` other than `name`: the temporary files beside it.
std::vector<std::string> others(const fs::path& dir, const std::string& name) {
  std::vector<std::string> names;
  // The whole name is compared, so a file whose name merely begins with `name` is still listed.
  for (const auto& n : file_names(dir))
    if (n != name) names.push_back(n);
  return names;
}

TEST(AtomicReplacement, KeepsTheEarlierFileUntilTheCommitAndNothingBesideItAfter) {
  TempDir dir;
  const auto path = dir.write("results.csv", "old\n");
  {
    atomic_write::Replacement file(path.string());
    file.write("new\n", 4);
    // The bytes wait in one temporary file beside the target, named after it.
    const auto beside = others(dir.path(), "results.csv");
    // An assertion that ends the test on a wrong count, because the next check indexes beside[0].
    ASSERT_EQ(beside.size(), 1u);
    // rfind from position 0 can match only at the start, so a result of 0 means the name begins
    // with this prefix; what follows it is left open.
    EXPECT_EQ(beside[0].rfind("results.csv.partial-", 0), 0u) << beside[0];
    EXPECT_EQ(read_file(path), "old\n");
    file.commit();
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_EQ(others(dir.path(), "results.csv"), std::vector<std::string>{});
  }
  // The destructor has now run after a commit, and it must leave the installed file in place.
  EXPECT_EQ(read_file(path), "new\n");
}

TEST(AtomicReplacement, LeftWithoutCommitItRemovesItsTemporaryAndChangesNothing) {
  TempDir dir;
  const auto path = dir.write("results.csv", "old\n");
  {
    atomic_write::Replacement file(path.string());
    // No commit follows: the closing brace runs the destructor, which has to delete the temporary
    // before the checks below.
    file.write("new\n", 4);
  }
  EXPECT_EQ(read_file(path), "old\n");
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"results.csv"});
}

TEST(AtomicReplacement, WriteAtRewritesEarlierBytesOfTheTemporaryFile) {
  TempDir dir;
  const auto path = dir.path() / "results.csv";
  // Nothing stands at the path yet, so the commit here creates the file rather than replacing one.
  atomic_write::Replacement file(path.string());
  file.write("xxxx tail\n", 10);
  // Offset 0 and length 4 cover just the "xxxx"; the six bytes after them must stay as written.
  file.write_at(0, "head", 4);
  file.commit();
  EXPECT_EQ(read_file(path), "head tail\n");
}

TEST(AtomicReplacement, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempDir dir;
  const auto path = dir.write("results.csv", "old\n");
  // Mode 0644, set outright so that the starting bits do not depend on the umask of the test run.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  atomic_write::write_file(path.string(), "new\n");
  EXPECT_EQ(read_file(path), "new\n");
  // perms::all is 0777, so the mask keeps the set-user-ID, set-group-ID and sticky bits out of the
  // comparison.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST(AtomicReplacement, WritesThroughASymbolicLinkAndLeavesTheLinkALink) {
  TempDir dir;
  const auto target = dir.write("target.csv", "old\n");
  const auto link = dir.path() / "link.csv";
  // The link holds a relative name, which resolves against the link's own folder, not the working
  // directory of the test.
  fs::create_symlink("target.csv", link);
  atomic_write::write_file(link.string(), "new\n");
  // symlink_status looks at the link itself; status would follow it and report the regular file
  // behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(fs::read_symlink(link), "target.csv");
  EXPECT_EQ(read_file(target), "new\n");
  EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"link.csv", "target.csv"}));
}

TEST(AtomicReplacement, RefusesAFolderBeforeAnyWork) {
  TempDir dir;
  fs::create_directory(dir.path() / "results.csv");
  try {
    atomic_write::Replacement file((dir.path() / "results.csv").string());
    // Reached only if the constructor returns: the refusal has to come from construction, before
    // any write or commit.
    ADD_FAILURE() << "a replacement of a folder";
  } catch (const atomic_write::Error& error) {
    EXPECT_EQ(error.error_number(), EISDIR);
  }
  // No temporary may be left beside the folder, nor, by the next check, inside it.
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"results.csv"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "results.csv"));
}

TEST(AtomicReplacement, CommitTogetherInstallsEveryFileThenRemovesTheFilesItReplaces) {
  TempDir dir;
  const auto csv = dir.write("results.csv", "old csv\n");
  const auto record = dir.path() / "results.csv.slice";
  const auto stale = dir.write("stale.slice", "stale\n");
  // The first replaces an existing file and the second creates a new one, so a single commit
  // covers both cases.
  atomic_write::Replacement first(csv.string());
  atomic_write::Replacement second(record.string());
  first.write("new csv\n", 8);
  second.write("record\n", 7);
  // Nothing is installed before the commit.
  EXPECT_EQ(read_file(csv), "old csv\n");
  EXPECT_FALSE(fs::exists(record));
  atomic_write::commit_together({&first, &second}, {stale.string()});
  EXPECT_EQ(read_file(csv), "new csv\n");
  EXPECT_EQ(read_file(record), "record\n");
  // The exact list shows that stale.slice and both temporaries are gone.
  EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"results.csv", "results.csv.slice"}));
}

}  // namespace
