// Baskets of a split member that list where each entry starts (as ROOT writes
// those of a split TObject's fBits) are read through that list, and every
// entry must be one value inside the basket's entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qel_root_subset/Basket.h"
#include "root-io/bytes/FileBytes.h"
#include "root-io/bytes/RootFileError.h"

namespace {

using namespace qel_root_subset;

constexpr std::uint64_t kSeek = 100;  // where the basket's record starts

void put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_string(std::vector<std::uint8_t>& out, const std::string& text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// An uncompressed basket record of `entries` entries: `data` (big-endian
// values, as they follow the key) and then its offset table, each offset
// given into `data` and written, as ROOT does, from the record's start.
struct Basket {
  int entries;
  std::vector<std::uint8_t> data;
  std::vector<std::int64_t> table;  // offsets into data, or -1 for 0
  std::int32_t table_count = -1;    // the count it declares; -1: its size
};

std::vector<std::uint8_t> record_of(const Basket& b, int* key_length) {
  std::vector<std::uint8_t> key_rest;  // after the fixed key fields
  put_string(key_rest, "TBasket");
  put_string(key_rest, "fBits");
  put_string(key_rest, "T");
  const int fixed = 4 + 2 + 4 + 4 + 2 + 2 + 4 + 4;
  const int header = 2 + 4 + 4 + 4 + 4 + 1;
  *key_length = fixed + static_cast<int>(key_rest.size()) + header;
  std::vector<std::uint8_t> object = b.data;
  const std::int32_t last = *key_length + static_cast<std::int32_t>(b.data.size());
  put(object,
      static_cast<std::uint32_t>(b.table_count >= 0 ? b.table_count
                                                    : static_cast<int>(b.table.size())),
      4);
  for (const std::int64_t offset : b.table)
    put(object, offset < 0 ? 0 : static_cast<std::uint64_t>(*key_length + offset), 4);
  const auto nbytes = static_cast<std::uint32_t>(*key_length + static_cast<int>(object.size()));
  std::vector<std::uint8_t> out(kSeek, 0);
  put(out, nbytes, 4);
  put(out, 4, 2);  // key version
  put(out, object.size(), 4);
  put(out, 0, 4);  // date and time
  put(out, static_cast<std::uint64_t>(*key_length), 2);
  put(out, 1, 2);  // cycle
  put(out, kSeek, 4);
  put(out, 0, 4);  // directory
  out.insert(out.end(), key_rest.begin(), key_rest.end());
  put(out, 3, 2);      // basket version
  put(out, 32000, 4);  // buffer size
  put(out, 1000, 4);   // largest entry ROOT expected, not the value size
  put(out, static_cast<std::uint64_t>(b.entries), 4);
  put(out, static_cast<std::uint32_t>(last), 4);
  out.push_back(0);  // flag
  out.insert(out.end(), object.begin(), object.end());
  return out;
}

// The values read, or the message that refused the basket.
std::string decode(const Basket& b) {
  int key_length = 0;
  std::vector<std::uint8_t> bytes = record_of(b, &key_length);
  BasketLocation location;
  location.entries = b.entries;
  location.seek = kSeek;
  location.nbytes = static_cast<std::int32_t>(bytes.size() - kSeek);
  const FileBytes file("basket.root", std::move(bytes));
  BasketOwner owner{"basket.root", "T", "fBits", 4, "fBits", "T"};
  owner.entry_offsets = true;
  try {
    const DecodedBasket decoded = decode_basket(file, location, 0, owner);
    std::string values;
    for (std::size_t i = 0; i + 4 <= decoded.values.size(); i += 4)
      values += std::to_string(decoded.values[i + 3]) + " ";
    return values;
  } catch (const RootFileError& e) {
    return e.what();
  }
}

TEST(ListedEntries, AreReadThroughTheirOffsetsAndEachMustBeOneValue) {
  struct Case {
    const char* what;
    Basket basket;
    const char* expected;  // the last byte of each value, or part of the message
  };
  const std::vector<std::uint8_t> three = {0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9};
  // A referenced object's bits are followed by two bytes: not one value.
  const std::vector<std::uint8_t> longer = {0, 0, 0, 7, 0, 1, 0, 0, 0, 8, 0, 0, 0, 9};
  const Case cases[] = {
      {"one value each", {3, three, {0, 4, 8, -1}}, "7 8 9 "},
      {"an entry of six bytes",
       {3, longer, {0, 6, 10, -1}},
       "entry 0 spans bytes 61 to 67, not one value of 4 bytes"},
      {"an offset inside the key", {3, three, {-20, 4, 8, -1}}, "entry 0 spans bytes"},
      {"offsets out of order", {3, three, {0, 4, 2, -1}}, "entry 1 spans bytes"},
      {"fewer offsets than entries",
       {3, three, {0, 4, -1}, 2},
       "its offset table lists 2 entries of its 3"},
      {"a table longer than the record",
       {3, three, {0, 4, 8, -1}, 1000},
       "its offset table lists 1000 entries of its 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = decode(c.basket);
    EXPECT_NE(got.find(c.expected), std::string::npos) << got;
  }
}

}  // namespace
