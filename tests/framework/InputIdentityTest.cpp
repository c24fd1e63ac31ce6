// The UUID read from a ROOT file's header, in both header layouts, and where
// there is none.
#include <gtest/gtest.h>

#include <string>

#include "InputIdentity.h"
#include "TempDir.h"

namespace {

// A header of `size` bytes: "root", fVersion `version` (big-endian), the UUID
// bytes 0x10, 0x11, ... 0x1f at `uuid_at`, zeros elsewhere.
std::string header(unsigned version, std::size_t uuid_at, std::size_t size) {
  std::string bytes(size, '\0');
  bytes.replace(0, 4, "root");
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((version >> (24 - 8 * i)) & 0xff);
  for (std::size_t i = 0; i < 16 && uuid_at + i < size; ++i)
    bytes[uuid_at + i] = static_cast<char>(0x10 + i);
  return bytes;
}

TEST(RootFileUuid, IsReadFromEitherHeaderLayoutOrIsADash) {
  const std::string uuid = "10111213-1415-1617-1819-1a1b1c1d1e1f";
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"small file", header(62004, 47, 100), uuid},
      {"large file", header(1062004, 59, 100), uuid},
      {"all zero", header(62004, 200, 100), "-"},
      {"cut inside the UUID", header(62004, 47, 60), "-"},
      {"a text tree", "Energy/D:FullEnergy/I\n5 1\n", "-"},
      {"empty", "", "-"},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qel::root_file_uuid(dir.write("file", c.bytes).string()), c.expected);
  }
  EXPECT_EQ(qel::root_file_uuid((dir.path() / "missing").string()), "-");
}

}  // namespace
