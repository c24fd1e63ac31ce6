#include "qel_root_subset/Basket.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/Decompression.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/records/KeyHeader.h"

namespace qel_root_subset {

namespace {

// A read buffer larger than this is given back after its basket.
constexpr std::size_t kKeptBuffer = 4u << 20;

// The most a basket's object can hold: its entries, and an offset table and a
// second one (displacements) of one 4-byte word an entry and a count, which
// fixed-size branches do not write but a writer may.
std::uint64_t object_bytes_needed(std::int64_t entries, int value_size) {
  // A basket counts its entries in 32 bits.
  const auto n = static_cast<std::uint64_t>(std::clamp<std::int64_t>(entries, 0, INT32_MAX));
  return n * static_cast<std::uint64_t>(value_size) + 2 * (4 * (n + 1) + 4);
}

// The most a basket's record can take on file: its key (three strings of up
// to 32 kB together with the fixed fields), its object, and what compression
// can add to it: a block header per 16 MiB block and a small growth of data
// that does not compress.
std::uint64_t stored_bytes_allowed(std::uint64_t object_bytes) {
  return 0x8000 + object_bytes + object_bytes / 64 + 9 * (object_bytes / 0xFFFFFF + 1) + 64;
}

// Copies the values of a basket whose entries are listed in an offset table:
// `object` is the basket's buffer after its key of `key_length` bytes, its
// entries end at `last` (from the record's start) and the table follows. Each
// entry must be one value, inside the entries' part.
void copy_listed_entries(const std::uint8_t* object, std::size_t object_size,
                         std::int64_t key_length, std::int64_t last, std::int64_t entries,
                         std::size_t size, std::uint8_t* out, const std::string& what,
                         const std::function<RootFileError(const std::string&)>& fail) {
  const std::int64_t table = last - key_length;
  if (table < 0 || static_cast<std::uint64_t>(table) + 4 > object_size)
    throw fail("its offset table at " + std::to_string(last) + " lies outside its buffer");
  ByteCursor in(object, object_size, 0, what);
  in.seek(static_cast<std::size_t>(table));
  const std::int32_t count = in.i32();
  if (count < entries || static_cast<std::uint64_t>(count) > in.remaining() / 4)
    throw fail("its offset table lists " + std::to_string(count) + " entries of its " +
               std::to_string(entries));
  std::int64_t start = in.i32();
  for (std::int64_t j = 0; j < entries; ++j) {
    const std::int64_t end = j + 1 < entries ? std::int64_t{in.i32()} : last;
    if (start < key_length || end > last || end - start != static_cast<std::int64_t>(size))
      throw fail("entry " + std::to_string(j) + " spans bytes " + std::to_string(start) + " to " +
                 std::to_string(end) + ", not one value of " + std::to_string(size) +
                 " bytes inside its entries");
    std::memcpy(out + static_cast<std::size_t>(j) * size,
                object + static_cast<std::size_t>(start - key_length), size);
    start = end;
  }
}

std::string name_of(std::size_t index, const BasketOwner& owner) {
  return owner.path + ": tree '" + owner.tree + "': basket " + std::to_string(index) +
         " of branch '" + owner.branch + "'";
}

// A basket kept inside its branch: its buffer is a copy of its key followed by
// the entries, found at the offsets it lists or one after the other.
DecodedBasket decode_embedded(const StreamedObject& basket, const BasketLocation& location,
                              std::size_t index, const BasketOwner& owner) {
  const std::string where = name_of(index, owner) + " (kept in the tree record)";
  const auto size = static_cast<std::size_t>(owner.value_size);
  const std::string buffer = basket.text("fBuffer");
  const std::int64_t key_length = basket.integer("fKeylen");
  const std::vector<std::int64_t> offsets = basket.integers("fEntryOffset");
  if (basket.integer("fNevBuf") != location.entries)
    throw RootFileError(where + ": holds " + std::to_string(basket.integer("fNevBuf")) +
                        " entries, the branch says " + std::to_string(location.entries));
  if (static_cast<std::uint64_t>(location.entries) > buffer.size() / size)
    throw RootFileError(where + ": " + std::to_string(location.entries) +
                        " entries do not fit its buffer of " + std::to_string(buffer.size()) +
                        " bytes");
  DecodedBasket decoded;
  decoded.first_entry = location.first_entry;
  decoded.entries = location.entries;
  decoded.values.resize(static_cast<std::size_t>(location.entries) * size);
  const std::int64_t last = basket.integer("fLast");
  for (std::int64_t j = 0; j < location.entries; ++j) {
    const std::int64_t at = static_cast<std::size_t>(j) < offsets.size()
                                ? offsets[static_cast<std::size_t>(j)]
                                : key_length + j * owner.value_size;
    if (at < key_length || at + owner.value_size > last ||
        static_cast<std::uint64_t>(last) > buffer.size())
      throw RootFileError(where + ": entry " + std::to_string(j) + " lies outside its buffer");
    // Entries listed one by one must each be one value.
    if (owner.entry_offsets && !offsets.empty()) {
      const auto next = static_cast<std::size_t>(j + 1);
      const std::int64_t end =
          j + 1 < location.entries ? (next < offsets.size() ? offsets[next] : -1) : last;
      if (end - at != owner.value_size)
        throw RootFileError(where + ": entry " + std::to_string(j) + " is not one value of " +
                            std::to_string(owner.value_size) + " bytes");
    }
    std::memcpy(decoded.values.data() + static_cast<std::size_t>(j) * size, buffer.data() + at,
                size);
  }
  return decoded;
}

}  // namespace

DecodedBasket decode_basket(const FileBytes& file, const BasketLocation& location,
                            std::size_t index, const BasketOwner& owner,
                            std::vector<std::uint8_t> reuse,
                            std::vector<std::uint8_t>* read_buffer) {
  if (location.embedded) return decode_embedded(*location.embedded, location, index, owner);
  const std::string what = name_of(index, owner) + " at byte " + std::to_string(location.seek);
  const auto fail = [&](const std::string& problem) {
    return RootFileError(what + ": " + problem + ": the file is damaged");
  };
  if (location.nbytes <= 0 ||
      location.seek + static_cast<std::uint64_t>(location.nbytes) > file.size())
    throw fail("its " + std::to_string(location.nbytes) + " bytes pass the end of the file (" +
               std::to_string(file.size()) + " bytes)");
  // What the basket can need: its entries, an offset table, its key. Every
  // allocation below is bounded by it, checked before it is made, so that a
  // basket that declares more costs nothing whatever it declares.
  const std::uint64_t need = object_bytes_needed(location.entries, owner.value_size);
  if (static_cast<std::uint64_t>(location.nbytes) > stored_bytes_allowed(need))
    throw fail("its record of " + std::to_string(location.nbytes) + " bytes is longer than " +
               std::to_string(location.entries) + " entries of " +
               std::to_string(owner.value_size) + " bytes can need");
  // The caller's buffer, kept from one basket to the next. Not a thread_local:
  // glibc aborts a thread whose thread_local cannot be registered for lack of
  // memory, where a failed allocation here is a bad_alloc the run reports.
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t>& stored = read_buffer != nullptr ? *read_buffer : own;
  // A buffer that grew large is given back after its basket.
  struct Release {
    std::vector<std::uint8_t>& buffer;
    ~Release() {
      if (buffer.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(buffer);
    }
  } release{stored};
  file.read(location.seek, static_cast<std::size_t>(location.nbytes), stored, what);
  // A file written to while it is read may give baskets of another tree.
  file.check_unchanged(name_of(index, owner));
  ByteCursor in(stored.data(), stored.size(), location.seek, what);
  const KeyHeader key = read_key_header(in);
  if (key.class_name != "TBasket") throw fail("the record there is a " + key.class_name);
  // A basket table that points at a basket of another branch or tree.
  if ((!owner.key_name.empty() && key.name != owner.key_name) ||
      (!owner.key_title.empty() && key.title != owner.key_title))
    throw fail("the record there is a basket of branch '" + key.name + "' of tree '" + key.title +
               "'");
  if (key.seek_key != location.seek)
    throw fail("the record there says it is at byte " + std::to_string(key.seek_key));
  if (key.nbytes != location.nbytes)
    throw fail("the record is " + std::to_string(key.nbytes) + " bytes long, the branch says " +
               std::to_string(location.nbytes));
  const BasketFields basket = read_basket_fields(in);
  if (in.pos() != static_cast<std::size_t>(key.key_length))
    throw fail("its header ends at " + std::to_string(in.pos()) + ", its key length says " +
               std::to_string(key.key_length));
  const std::uint8_t* payload = stored.data() + key.key_length;
  const std::size_t payload_size = stored.size() - static_cast<std::size_t>(key.key_length);
  if (key.compressed())
    check_compressed_sizes(payload, payload_size, static_cast<std::size_t>(key.object_length),
                           what);
  if (basket.entries != location.entries)
    throw fail("it holds " + std::to_string(basket.entries) + " entries, the branch says " +
               std::to_string(location.entries));
  if (static_cast<std::uint64_t>(key.object_length) > need)
    throw fail("it declares " + std::to_string(key.object_length) +
               " bytes once decompressed, more than its " + std::to_string(basket.entries) +
               " entries of " + std::to_string(owner.value_size) + " bytes can need (" +
               std::to_string(need) + ")");
  const auto value_bytes =
      static_cast<std::size_t>(basket.entries) * static_cast<std::size_t>(owner.value_size);
  if (owner.entry_offsets) {
    // The entries' size is in the offset table; fNevBufSize is only the
    // largest entry ROOT expected.
    DecodedBasket decoded;
    decoded.first_entry = location.first_entry;
    decoded.entries = basket.entries;
    std::vector<std::uint8_t> object;
    if (key.compressed()) {
      object.resize(static_cast<std::size_t>(key.object_length));
      decompress_record(payload, payload_size, object.data(), object.size(), what);
    } else {
      object.assign(payload, payload + payload_size);
    }
    decoded.values = std::move(reuse);
    decoded.values.resize(value_bytes);
    copy_listed_entries(object.data(), object.size(), key.key_length, basket.last, basket.entries,
                        static_cast<std::size_t>(owner.value_size), decoded.values.data(), what,
                        fail);
    return decoded;
  }
  if (basket.entry_size != owner.value_size ||
      basket.last - key.key_length < static_cast<std::int64_t>(value_bytes) ||
      static_cast<std::size_t>(key.object_length) < value_bytes)
    throw fail("its entries of " + std::to_string(basket.entry_size) + " bytes do not fit " +
               std::to_string(basket.entries) + " values of " + std::to_string(owner.value_size) +
               " bytes");
  DecodedBasket decoded;
  decoded.first_entry = location.first_entry;
  decoded.entries = basket.entries;
  decoded.values = std::move(reuse);
  if (!key.compressed()) {
    decoded.values.assign(payload, payload + value_bytes);
  } else {
    decoded.values.resize(static_cast<std::size_t>(key.object_length));
    decompress_record(payload, payload_size, decoded.values.data(), decoded.values.size(), what);
    decoded.values.resize(value_bytes);
  }
  return decoded;
}

}  // namespace qel_root_subset
