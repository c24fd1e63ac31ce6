// qelefficiency on damaged copies of real ROOT files, on names that are not a
// tree, and on branches it cannot treat: one message naming the file (and the
// tree or branch where the fault lies in one), status 1, no results file, and
// an earlier results file left whole with no temporary file beside it. Each
// damaged copy is made here from a real file, at offsets worked out from the
// file's own header, keys and records; where the intact file can be run, it
// is run first, so that the failure is the damage's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>
#include <zstd.h>

#include <cstdlib>

#include "BadFiles.h"
#include "RealFiles.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "TreeFixture.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// --- the few layouts the damage needs: big-endian fields ---

std::uint64_t get_be(const std::string& bytes, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > bytes.size())
    throw std::out_of_range("field at " + std::to_string(at) + " past the end");
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

void put_be(std::string& bytes, std::size_t at, int size, std::uint64_t value) {
  for (int i = size - 1; i >= 0; --i, value >>= 8)
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value & 0xFF);
}

// A record's key header, or a copy of one in a keys list, where it starts.
struct Key {
  std::size_t at = 0;
  std::int32_t nbytes = 0;
  std::uint32_t objlen = 0;
  std::size_t keylen = 0;
  std::size_t seek_at = 0;  // where SeekKey is written
  int seek_size = 4;
  std::uint64_t seek = 0;
  std::string class_name;
  std::string name;

  std::size_t objlen_at() const { return at + 6; }
  std::size_t payload() const { return at + keylen; }
  bool compressed() const { return objlen > static_cast<std::uint32_t>(nbytes) - keylen; }
};

std::string get_string(const std::string& bytes, std::size_t& at) {
  std::size_t length = static_cast<std::size_t>(get_be(bytes, at, 1));
  at += 1;
  if (length == 255) length = static_cast<std::size_t>(get_be(bytes, at, 4)), at += 4;
  if (at + length > bytes.size()) throw std::out_of_range("string past the end");
  std::string text = bytes.substr(at, length);
  at += length;
  return text;
}

Key read_key(const std::string& bytes, std::size_t at) {
  Key key;
  key.at = at;
  key.nbytes = static_cast<std::int32_t>(get_be(bytes, at, 4));
  const auto version = get_be(bytes, at + 4, 2);
  key.objlen = static_cast<std::uint32_t>(get_be(bytes, at + 6, 4));
  key.keylen = static_cast<std::size_t>(get_be(bytes, at + 14, 2));
  key.seek_at = at + 18;
  key.seek_size = version > 1000 ? 8 : 4;
  key.seek = get_be(bytes, key.seek_at, key.seek_size);
  std::size_t strings = key.seek_at + 2 * static_cast<std::size_t>(key.seek_size);
  key.class_name = get_string(bytes, strings);
  key.name = get_string(bytes, strings);
  return key;
}

// The key of the top directory's keys-list record.
Key keys_list(const std::string& bytes) {
  const auto begin = static_cast<std::size_t>(get_be(bytes, 8, 4));
  const auto directory = begin + static_cast<std::size_t>(get_be(bytes, 28, 4));
  const bool large = get_be(bytes, directory, 2) > 1000;
  return read_key(bytes, static_cast<std::size_t>(large ? get_be(bytes, directory + 34, 8)
                                                        : get_be(bytes, directory + 26, 4)));
}

// The copy in the keys list of the key named `name`.
Key listed_key(const std::string& bytes, const std::string& name) {
  const Key list = keys_list(bytes);
  const auto count = get_be(bytes, list.payload(), 4);
  std::size_t at = list.payload() + 4;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Key key = read_key(bytes, at);
    if (key.name == name) return key;
    at += key.keylen;
  }
  throw std::runtime_error("no key '" + name + "' listed");
}

// The record a listed key points to.
Key record_of(const std::string& bytes, const std::string& name) {
  return read_key(bytes, static_cast<std::size_t>(listed_key(bytes, name).seek));
}

// The first compressed basket record of branch `branch`, found by walking the
// records from the first one to the end (a negative length is a gap).
Key compressed_basket(const std::string& bytes, const std::string& branch) {
  std::size_t at = static_cast<std::size_t>(get_be(bytes, 8, 4));
  const auto end = static_cast<std::size_t>(get_be(bytes, 12, 4));
  while (at < end) {
    const auto length = static_cast<std::int32_t>(get_be(bytes, at, 4));
    if (length <= 0) {
      if (length == 0) break;
      at += static_cast<std::size_t>(-length);
      continue;
    }
    const Key key = read_key(bytes, at);
    if (key.class_name == "TBasket" && key.name == branch && key.compressed()) return key;
    at += static_cast<std::size_t>(length);
  }
  throw std::runtime_error("no compressed basket of '" + branch + "'");
}

// The compressed block of a record: its 9-byte header, then the payload, whose
// size is in bytes 3..5, little-endian.
std::size_t block_payload(const Key& key) {
  return key.payload() + 9;
}
std::size_t block_size(const std::string& bytes, const Key& key) {
  const std::size_t at = key.payload() + 3;
  return static_cast<unsigned char>(bytes.at(at)) |
         static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at + 1))) << 8 |
         static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(at + 2))) << 16;
}

void flip(std::string& bytes, std::size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0xFF);
}

// A byte in the middle of a zlib or xz payload: both streams carry a check of
// what they decode, so any flip is caught.
void flip_inside_block(std::string& bytes, const Key& key) {
  flip(bytes, block_payload(key) + block_size(bytes, key) / 2);
}

// An LZ4 block is its 8-byte checksum, then the LZ4 data: flip in the data.
void flip_inside_lz4_data(std::string& bytes, const Key& key) {
  flip(bytes, block_payload(key) + 8 + (block_size(bytes, key) - 8) / 2);
}

// A zstd frame written by ROOT carries no checksum of its content, so a flip in
// its data may decode to other values unseen; flip its declared content size,
// which the decoder checks against what it decodes.
void flip_zstd_content_size(std::string& bytes, const Key& key) {
  const std::size_t frame = block_payload(key);
  if (get_be(bytes, frame, 4) != 0x28B52FFD) throw std::runtime_error("not a zstd frame");
  const auto descriptor = static_cast<unsigned>(get_be(bytes, frame + 4, 1));
  const bool single_segment = (descriptor & 0x20) != 0;
  const std::size_t dictionary[] = {0, 1, 2, 4};
  const std::size_t content_size[] = {single_segment ? 1u : 0u, 2, 4, 8};
  if (content_size[descriptor >> 6] == 0) throw std::runtime_error("no content size");
  flip(bytes, frame + 5 + (single_segment ? 0 : 1) + dictionary[descriptor & 3]);
}

// --- hostile files made from our writer's trees ---

// A fixture tree: 600 entries of counted_tree() in one basket a branch,
// baskets and tree record stored raw.
std::string fixture_tree() {
  TempDir dir;
  testing_support::TreeFixtureOptions options;
  options.repeat = 20;
  return read_file(
      testing_support::write_tree(dir, "fixture.root", testing_support::counted_tree(), options));
}

// Ten entries of two branches, stored raw.
std::string small_tree() {
  TempDir dir;
  std::string text = "Energy/D:Theta/D\n";
  for (int i = 0; i < 10; ++i) text += std::to_string(5 + 3 * i) + " 1\n";
  return read_file(testing_support::write_tree(dir, "small.root", text));
}

void put_u32(std::string& bytes, std::uint32_t value) {
  const std::size_t at = bytes.size();
  bytes.resize(at + 4);
  put_be(bytes, at, 4, value);
}

// Appends a streamer-info record of `stored` bytes (raw when they are the
// object, else compression blocks that decode to `object_length` bytes) and
// points the header at it.
void append_streamer_info(std::string& bytes, const std::string& stored,
                          std::size_t object_length) {
  if (get_be(bytes, 4, 4) >= 1000000) throw std::runtime_error("a large-file header");
  const std::size_t at = bytes.size();
  std::string key;
  put_u32(key, 0);                    // Nbytes, set below
  key += std::string("\x00\x04", 2);  // version
  put_u32(key, static_cast<std::uint32_t>(object_length));
  put_u32(key, 0);                            // date
  key += std::string("\x00\x00\x00\x01", 4);  // KeyLen (set below), cycle
  put_u32(key, static_cast<std::uint32_t>(at));
  put_u32(key, static_cast<std::uint32_t>(get_be(bytes, 8, 4)));
  for (const std::string text : {"TList", "StreamerInfo", "Doubly linked list"})
    key += static_cast<char>(text.size()) + text;
  put_be(key, 14, 2, key.size());
  std::string record = key + stored;
  put_be(record, 0, 4, record.size());
  bytes += record;
  put_be(bytes, 12, 4, bytes.size());
  put_be(bytes, 37, 4, at);
  put_be(bytes, 41, 4, record.size());
}

// Appends a raw streamer-info record holding a list nested `depth` deep (each
// list's one entry is the next list) and points the header at it.
void nest_streamer_info(std::string& bytes, int depth) {
  // Positions in the record count from its key's start: the key is 51 bytes.
  const std::size_t key_size = 18 + 8 + 6 + 13 + 19;
  std::string o;
  std::vector<std::size_t> open;
  const auto begin_count = [&] { open.push_back(o.size()), put_u32(o, 0); };
  const auto end_count = [&] {
    put_be(o, open.back(), 4, 0x40000000u | (o.size() - open.back() - 4));
    open.pop_back();
  };
  const auto list_body = [&](std::uint32_t entries) {
    begin_count();
    o += std::string("\x00\x05\x00\x01", 4) + std::string(8, '\0') + '\0';  // TObject, name
    put_u32(o, entries);
  };
  std::uint32_t class_tag = 0;
  list_body(1);
  for (int level = 0; level < depth; ++level) {
    begin_count();
    if (level == 0) {
      class_tag = static_cast<std::uint32_t>(key_size + o.size() + 2);
      put_u32(o, 0xFFFFFFFF);
      o += std::string("TList", 6);
    } else {
      put_u32(o, 0x80000000u | class_tag);
    }
    list_body(level + 1 < depth ? 1 : 0);
  }
  for (int level = 0; level < depth; ++level) {
    end_count();  // the list
    end_count();  // its pointer
    o += '\0';    // its option string in the list above
  }
  end_count();
  append_streamer_info(bytes, o, o.size());
}

// A compression block: its 9-byte header, then its payload.
std::string compression_block(const char* tag, char method, const std::string& payload,
                              std::size_t size) {
  std::string header = std::string(tag, 2) + method;
  for (std::size_t value : {payload.size(), size})
    for (int i = 0; i < 3; ++i) header += static_cast<char>(value >> (8 * i) & 0xFF);
  return header + payload;
}

// A zstd frame of `zeros` zero bytes.
std::string zstd_zeros(std::size_t zeros) {
  const std::string nothing(zeros, '\0');
  std::string frame(ZSTD_compressBound(zeros), '\0');
  frame.resize(ZSTD_compress(frame.data(), frame.size(), nothing.data(), zeros, 19));
  return frame;
}

// Appends a streamer-info record that declares `blocks` zstd blocks of 16 MiB
// (about 1 GiB for 64): the first decodes to its 16 MiB of zeros, the second
// is no zstd frame, the others are a byte each. Only what the first two
// blocks take need be allocated before the record is found damaged.
void bomb_streamer_info(std::string& bytes, int blocks) {
  const std::size_t size = 0xFFFFFF;
  std::string stored = compression_block("ZS", 1, zstd_zeros(size), size);
  stored += compression_block("ZS", 1, "not a zstd frame", size);
  for (int i = 2; i < blocks; ++i) stored += compression_block("ZS", 1, "z", size);
  append_streamer_info(bytes, stored, static_cast<std::size_t>(blocks) * size);
}

// The streamer-info record of `bytes`, which must be stored raw.
Key raw_streamer_info(const std::string& bytes) {
  if (get_be(bytes, 4, 4) >= 1000000) throw std::runtime_error("a large-file header");
  const Key info = read_key(bytes, static_cast<std::size_t>(get_be(bytes, 37, 4)));
  if (info.compressed()) throw std::runtime_error("a compressed streamer-info record");
  return info;
}

// In the streamer-info record, makes the description of class `owner` list its
// base class `base` as `renamed` instead, a name no longer than `base`: the
// element's title (empty) takes the bytes the name gives up, so that no byte
// count changes. A class's description is told from an element of that name
// by what follows its name and title: a checksum, a version, and the pointer
// to its elements (a byte count, then a class tag).
void rename_base(std::string& bytes, const std::string& owner, const std::string& base,
                 const std::string& renamed) {
  const Key info = raw_streamer_info(bytes);
  const std::size_t end = info.at + static_cast<std::size_t>(info.nbytes);
  const std::string named = static_cast<char>(owner.size()) + owner + '\0';
  std::size_t at = info.payload();
  while (true) {
    at = bytes.find(named, at);
    if (at == std::string::npos || at >= end)
      throw std::runtime_error("no description of class " + owner);
    const std::size_t pointer = at + named.size() + 8;
    if ((get_be(bytes, pointer, 4) & 0xC0000000u) == 0x40000000u &&
        (get_be(bytes, pointer + 4, 4) & 0x80000000u) != 0)
      break;
    at += named.size();
  }
  const std::string element = static_cast<char>(base.size()) + base + '\0';
  const std::size_t found = bytes.find(element, at + named.size());
  if (found == std::string::npos || found >= end || renamed.size() > base.size())
    throw std::runtime_error("no base " + base + " of class " + owner + " to rename");
  const std::string title(base.size() - renamed.size(), '_');
  bytes.replace(
      found, element.size(),
      static_cast<char>(renamed.size()) + renamed + static_cast<char>(title.size()) + title);
}

// Makes branch `branch`'s list of sub-branches (empty: 25 bytes) name the first
// branch of the tree record, by its object tag; the list is rewritten at the
// same length as a version-2 array, whose name takes the TObject's room.
void list_first_branch_under(std::string& bytes, const std::string& branch) {
  const Key tree = record_of(bytes, "SimulatedTree");
  if (tree.compressed()) throw std::runtime_error("a compressed tree record");
  const std::string record = bytes.substr(tree.at, static_cast<std::size_t>(tree.nbytes));
  const std::size_t first = record.find(std::string("TBranch\0", 8));
  if (first == std::string::npos) throw std::runtime_error("no TBranch");
  const std::uint32_t tag = static_cast<std::uint32_t>(first - 8 + 2);
  const std::size_t named = record.find(static_cast<char>(branch.size()) + branch, first - 8);
  const std::string empty_array("\x40\x00\x00\x15\x00\x03", 6);
  const std::size_t list = record.find(empty_array, named);
  if (named == std::string::npos || list == std::string::npos ||
      record.compare(list + 16, 9, std::string(9, '\0')) != 0)
    throw std::runtime_error("no empty list of sub-branches");
  std::string replacement("\x40\x00\x00\x15\x00\x02\x06sixpad", 13);
  put_u32(replacement, 1);  // one entry
  put_u32(replacement, 0);  // lower bound
  put_u32(replacement, tag);
  bytes.replace(tree.at + list, replacement.size(), replacement);
}

// The positions, in a raw tree record, of the TBranch object named `name`:
// where it starts (its byte count), and where its list of sub-branches and
// its list of leaves start, each an array with a byte count.
struct BranchAt {
  std::size_t start, branches, leaves;
};

BranchAt branch_at(const std::string& record, const std::string& name) {
  // Its name (then its title) follows its byte count and class (a tag, or a
  // new class's tag and name), the byte counts and versions of TBranch and
  // TNamed, and TObject's version, id and bits.
  const std::size_t named = record.find(static_cast<char>(name.size()) + name);
  if (named == std::string::npos || named < 38) throw std::runtime_error("no branch " + name);
  const bool new_class = record.compare(named - 30, 8, std::string("TBranch\0", 8)) == 0;
  BranchAt b{named - (new_class ? 38 : 30),
             record.find(std::string("\x40\x00\x00\x15\x00\x03", 6), named), 0};
  if ((get_be(record, b.start, 4) & 0xC0000000u) != 0x40000000u ||
      (get_be(record, b.start + 4, 4) & 0x80000000u) == 0 || b.branches == std::string::npos)
    throw std::runtime_error("branch " + name + " is not where its name says");
  b.leaves = b.branches + 25;
  return b;
}

// The end of the object or array whose byte count is at `at`.
std::size_t end_of(const std::string& record, std::size_t at) {
  return at + 4 + static_cast<std::size_t>(get_be(record, at, 4) & 0x3FFFFFFF);
}

void grow_count(std::string& record, std::size_t at, std::size_t by) {
  put_be(record, at, 4, get_be(record, at, 4) + by);
}

// Nests `depth` branches below Flange without nesting their objects: copies
// of the first branch, Energy, stored among the leaves of FullEnergy, each
// listing the copy stored before it as its one sub-branch, the first copy
// none; Flange lists the last copy. Every reference is to an object already
// read, so that the record reads at a shallow depth. The tree record is
// rewritten at the end of the file.
void chain_branches(std::string& bytes, int depth) {
  const Key tree = record_of(bytes, "SimulatedTree");
  if (tree.compressed() || tree.seek_size != 4) throw std::runtime_error("not a raw small record");
  std::string record = bytes.substr(tree.at, static_cast<std::size_t>(tree.nbytes));
  const BranchAt energy = branch_at(record, "Energy");
  const BranchAt full = branch_at(record, "FullEnergy");
  const std::size_t first = record.find(std::string("TBranch\0", 8));
  if (first != energy.start + 8) throw std::runtime_error("Energy does not define TBranch");
  const std::string copy = record.substr(energy.start, end_of(record, energy.start) - energy.start);
  const std::size_t branches_in_copy = energy.branches - energy.start;
  const std::size_t insert = end_of(record, full.leaves);
  std::string chain;
  for (int i = 0; i < depth; ++i) {
    std::string c = copy;
    if (i > 0) {
      const std::size_t previous = insert + chain.size() - copy.size();
      std::string list("\x40\x00\x00\x15\x00\x02\x06sixpad", 13);
      put_u32(list, 1);                                         // one entry
      put_u32(list, 0);                                         // lower bound
      put_u32(list, static_cast<std::uint32_t>(previous + 2));  // its object tag
      c.replace(branches_in_copy, list.size(), list);
    }
    chain += c;
  }
  const std::size_t last = insert + chain.size() - copy.size();
  // The byte counts that hold the insertion: the tree, its list of branches,
  // FullEnergy (as a pointer and as a TBranch) and its leaves.
  const std::size_t tree_at = tree.keylen;
  const std::size_t branch_list = first - 8 - 25;
  const std::size_t leaf_list = end_of(record, branch_list) + chain.size();
  for (const std::size_t at : {tree_at, branch_list, full.start, full.start + 8, full.leaves})
    grow_count(record, at, chain.size());
  grow_count(record, full.leaves + 17, static_cast<std::size_t>(depth));
  record.insert(insert, chain);
  // The tree's list of leaves refers to those after the insertion by their
  // place, which moved.
  const auto leaves = static_cast<std::size_t>(get_be(record, leaf_list + 17, 4));
  for (std::size_t i = 0; i < leaves; ++i) {
    const std::size_t at = leaf_list + 25 + 4 * i;
    const std::uint64_t tag = get_be(record, at, 4);
    if (tag - 2 >= insert) put_be(record, at, 4, tag + chain.size());
  }
  const BranchAt flange = branch_at(record, "Flange");
  std::string list("\x40\x00\x00\x15\x00\x02\x06sixpad", 13);
  put_u32(list, 1);
  put_u32(list, 0);
  put_u32(list, static_cast<std::uint32_t>(last + 2));
  record.replace(flange.branches, list.size(), list);
  // The record, moved to the end of the file, and its key in the keys list.
  const std::size_t at = bytes.size();
  put_be(record, 0, 4, record.size());
  put_be(record, 6, 4, record.size() - tree.keylen);
  put_be(record, tree.seek_at - tree.at, 4, at);
  bytes += record;
  put_be(bytes, 12, 4, bytes.size());
  const Key listed = listed_key(bytes, "SimulatedTree");
  put_be(bytes, listed.at, 4, record.size());
  put_be(bytes, listed.objlen_at(), 4, record.size() - tree.keylen);
  put_be(bytes, listed.seek_at, 4, at);
}

// Replaces the stored bytes of the first basket of Energy (raw, 600 entries
// of 8 bytes) with a zstd frame of `zeros` zero bytes and a zlib block of
// stored bytes that fills the rest: the basket declares many times what its
// entries need, and every block decodes to what it declares.
void make_bomb_basket(std::string& bytes, std::size_t zeros) {
  const Key basket = [&] {
    std::size_t at = static_cast<std::size_t>(get_be(bytes, 8, 4));
    while (true) {
      const Key key = read_key(bytes, at);
      if (key.class_name == "TBasket" && key.name == "Energy") return key;
      at += static_cast<std::size_t>(key.nbytes);
    }
  }();
  const std::size_t room = static_cast<std::size_t>(basket.nbytes) - basket.keylen;
  std::string frame = zstd_zeros(zeros);
  // A small basket takes a smaller bomb: its frame, headers and filler must fit.
  while (frame.size() + 30 > room && zeros > 1) frame = zstd_zeros(zeros /= 2);
  const auto block = compression_block;
  const std::size_t left = room - 9 - frame.size() - 9;
  const std::string filler(left - 11, 'f');  // zlib stores it in `left` bytes
  std::string stored(compressBound(filler.size()), '\0');
  uLongf stored_size = stored.size();
  compress2(reinterpret_cast<Bytef*>(stored.data()), &stored_size,
            reinterpret_cast<const Bytef*>(filler.data()), filler.size(), 0);
  stored.resize(stored_size);
  const std::string payload = block("ZS", 1, frame, zeros) + block("ZL", 8, stored, filler.size());
  if (payload.size() != room) throw std::runtime_error("the bomb does not fit the basket");
  bytes.replace(basket.payload(), room, payload);
  put_be(bytes, basket.objlen_at(), 4, zeros + filler.size());
}

// --- the table ---

const char* const kSampleZlib = "uproot-sample-6.20.04-zlib.root";
const char* const kSampleLz4 = "uproot-sample-6.20.04-lz4.root";
const char* const kSampleLzma = "uproot-sample-6.20.04-lzma.root";
const char* const kSmallFlat = "uproot-small-flat-tree.root";
const char* const kHzzZstd = "uproot-HZZ-zstd.root";
const char* const kGeant4 = "uproot-from-geant4.root";
const char* const kDamaged = "damaged.root";
const char* const kEarlier = "earlier results\n";

struct BadRootCase {
  const char* name;
  const char* source;  // the real file the copy is made from; nullptr: `damage` makes it all
  const char* tree;    // -T
  const char* x;       // the efficiency's branches
  const char* passed;
  std::function<void(std::string&)> damage;  // applied to the copy's bytes
  std::vector<std::string> named;            // besides the file, in the message
  bool intact_runs;                          // the undamaged copy runs with the same arguments
};

std::ostream& operator<<(std::ostream& out, const BadRootCase& c) {
  return out << c.name;
}

std::function<void(std::string&)> truncate_at(std::function<std::size_t(const std::string&)> at) {
  return [at](std::string& bytes) { bytes.resize(at(bytes)); };
}

const std::function<void(std::string&)> kUndamaged = [](std::string&) {};

std::vector<BadRootCase> bad_root_cases() {
  return {
      {"MagicReplaced",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { b.replace(0, 4, "toor"); },
       {},
       true},
      {"BinaryNotATextTree",
       nullptr,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         b = "\x89PNG\r\n\x1a\n";
         for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>((i * 61) % 256));
       },
       {},
       false},
      {"TruncatedInTheHeader",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string&) { return std::size_t{30}; }),
       {},
       true},
      {"TruncatedInTheKeysList",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string& b) { return keys_list(b).payload() + 10; }),
       {},
       true},
      {"TruncatedInTheTreeRecord",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       truncate_at([](const std::string& b) {
         const Key tree = record_of(b, "sample");
         return tree.at + static_cast<std::size_t>(tree.nbytes) / 2;
       }),
       {},
       true},
      {"TruncatedInABasket",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       truncate_at([](const std::string& b) {
         const Key basket = compressed_basket(b, "Float64");
         return basket.at + static_cast<std::size_t>(basket.nbytes) / 2;
       }),
       {},
       true},
      {"KeySeekPastTheEnd",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         const Key key = listed_key(b, "sample");
         put_be(b, key.seek_at, key.seek_size, b.size() + 4096);
       },
       {},
       true},
      {"ZlibBasketFlipped",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       [](std::string& b) { flip_inside_block(b, compressed_basket(b, "Float64")); },
       {"Float64"},
       true},
      {"ZlibTreeRecordFlipped",
       kGeant4,
       "HitStrips",
       "Energy",
       "Event",
       [](std::string& b) { flip_inside_block(b, record_of(b, "HitStrips")); },
       {"HitStrips"},
       true},
      {"LzmaTreeRecordFlipped",
       kSampleLzma,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip_inside_block(b, record_of(b, "sample")); },
       {"sample"},
       true},
      {"Lz4TreeRecordFlipped",
       kSampleLz4,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip_inside_lz4_data(b, record_of(b, "sample")); },
       {"sample"},
       true},
      {"Lz4ChecksumMismatch",
       kSampleLz4,
       "sample",
       "f8",
       "i4",
       [](std::string& b) { flip(b, block_payload(record_of(b, "sample")) + 3); },
       {"sample"},
       true},
      {"ZstdBasketFlipped",
       kHzzZstd,
       "events",
       "MET_px",
       "NJet",
       [](std::string& b) { flip_zstd_content_size(b, compressed_basket(b, "MET_px")); },
       {"events", "MET_px"},
       true},
      {"ZstdTreeRecordFlipped",
       kHzzZstd,
       "events",
       "MET_px",
       "NJet",
       [](std::string& b) { flip_zstd_content_size(b, record_of(b, "events")); },
       {"events"},
       true},
      {"TreeObjLenMismatch",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         // In the listed copy and in the record: a reader may take either.
         const Key listed = listed_key(b, "sample");
         const Key record = record_of(b, "sample");
         put_be(b, listed.objlen_at(), 4, listed.objlen + 1);
         put_be(b, record.objlen_at(), 4, record.objlen + 1);
       },
       {"sample"},
       true},
      {"BasketObjLenMismatch",
       kSmallFlat,
       "tree",
       "Float64",
       "Int32",
       [](std::string& b) {
         const Key basket = compressed_basket(b, "Float64");
         put_be(b, basket.objlen_at(), 4, basket.objlen - 1);
       },
       {"Float64"},
       true},
      {"UnknownCompressionTag",
       kSampleZlib,
       "sample",
       "f8",
       "i4",
       [](std::string& b) {
         const Key tree = record_of(b, "sample");
         if (b.substr(tree.payload(), 2) != "ZL") throw std::runtime_error("no ZL block");
         b.replace(tree.payload(), 2, "QQ");
       },
       {"sample"},
       true},
      {"MissingTree", kSampleZlib, "nosuch", "f8", "i4", kUndamaged, {"nosuch"}, false},
      {"KeyOfAHistogram",
       kGeant4,
       "edep_inner",
       "Energy",
       "Event",
       kUndamaged,
       {"edep_inner"},
       false},
      {"VariableLengthArray",
       kSampleZlib,
       "sample",
       "f8",
       "Ai4",
       kUndamaged,
       {"sample", "Ai4"},
       false},
      {"FixedArray", kSampleZlib, "sample", "af8", "i4", kUndamaged, {"sample", "af8"}, false},
      {"String", kGeant4, "Details", "gdml", "nrays", kUndamaged, {"Details", "gdml"}, false},
  };
}

class RootFileBadInput : public ::testing::TestWithParam<BadRootCase> {
 protected:
  testing_support::ProgramResult run(const TempDir& dir, const std::string& input,
                                     const std::string& output) const {
    const BadRootCase& c = GetParam();
    testing_support::RunOptions options;
    options.workdir = dir.path().string();
    return testing_support::run_program(
        QELEFFICIENCY_PROGRAM, {"-E", "eff.txt", "-T", c.tree, "-I", input, "-O", output}, options);
  }

  static std::string efficiency_line(const BadRootCase& c) {
    return std::string("Efficiency Eff ") + c.x + " 4 -16 16 " + c.passed + "\n";
  }
};

TEST_P(RootFileBadInput, FailsNamingTheFileAndKeepsEarlierResults) {
  const BadRootCase& c = GetParam();
  std::string bytes;
  if (c.source) {
    SKIP_WITHOUT_REAL_ROOT_FILES();
    bytes = read_file(testing_support::real_root_files() / c.source);
    ASSERT_FALSE(bytes.empty()) << c.source;
  }
  if (c.intact_runs) {
    TempDir intact;
    intact.write("eff.txt", efficiency_line(c));
    intact.write("intact.root", bytes);
    const auto result = run(intact, "intact.root", "efficiency.csv");
    ASSERT_EQ(result.exit_status, 0) << "the intact file fails already: " << result.err;
  }
  c.damage(bytes);

  TempDir dir;
  dir.write("eff.txt", efficiency_line(c));
  dir.write(kDamaged, bytes);
  dir.write("efficiency.csv", kEarlier);
  const std::string listing = robustness::folder_listing(dir.path());
  for (const char* output : {"efficiency.csv", "fresh.csv"}) {
    SCOPED_TRACE(std::string("results to ") + output);
    const auto result = run(dir, kDamaged, output);
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.exit_status, 1) << result.err;
    robustness::expect_error_form(testing_support::own_messages(result.err), "qelefficiency");
    EXPECT_NE(result.err.find(kDamaged), std::string::npos) << result.err;
    for (const auto& word : c.named)
      EXPECT_NE(result.err.find(word), std::string::npos) << result.err;
    EXPECT_LT(result.err.size(), 1000u) << "a short message, not the file's content";
    EXPECT_EQ(read_file(dir.path() / "efficiency.csv"), kEarlier);
    EXPECT_EQ(robustness::folder_listing(dir.path()), listing);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RootFileBadInput, ::testing::ValuesIn(bad_root_cases()),
                         [](const ::testing::TestParamInfo<BadRootCase>& test) {
                           return std::string(test.param.name);
                         });

// Files made hostile from our writer's tree, whose intact copy runs.
struct HostileCase {
  const char* name;
  std::function<void(std::string&)> damage;
  std::vector<std::string> named;
  long peak_mb = 0;  // the most resident memory a run may take (0: not checked)
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
  return out << c.name;
}

class HostileRootFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRootFile, FailsNamingTheFileAndTheCause) {
  const HostileCase& c = GetParam();
  std::string bytes = fixture_tree();
  TempDir dir;
  dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  const auto run = [&](const std::string& input) {
    testing_support::RunOptions options;
    options.workdir = dir.path().string();
    return testing_support::run_program(
        QELEFFICIENCY_PROGRAM,
        {"-D", "exogam.txt", "-E", "eff.txt", "-I", input, "-O", "efficiency.csv"}, options);
  };
  dir.write("intact.root", bytes);
  ASSERT_EQ(run("intact.root").exit_status, 0) << "the intact file fails already";
  c.damage(bytes);
  dir.write(kDamaged, bytes);
  // QEL_FUZZ_SEEDS=FOLDER keeps the same damage, done to a tree of ten
  // entries and two branches, there as a seed of the ROOT-file fuzz target
  // (fuzz/corpus/fuzz_root_file holds them): a seed as small as what it
  // shows keeps the fuzzer fast. Damage that needs more branches, or more
  // than 100 kB, makes no seed.
  if (const char* seeds = std::getenv("QEL_FUZZ_SEEDS")) {
    std::string small = small_tree();
    try {
      c.damage(small);
    } catch (const std::exception&) {
      small.clear();
    }
    if (!small.empty() && small.size() < 100000) {
      std::ofstream seed(
          std::filesystem::path(seeds) / (std::string("hostile-") + c.name + ".root"),
          std::ios::binary);
      seed << small;
    }
  }
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("QEL_THREADS=") + threads);
    ::setenv("QEL_THREADS", threads, 1);
    const auto result = run(kDamaged);
    ::unsetenv("QEL_THREADS");
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 1) << result.err;
    robustness::expect_error_form(testing_support::own_messages(result.err), "qelefficiency");
    EXPECT_NE(result.err.find(kDamaged), std::string::npos) << result.err;
    for (const auto& word : c.named)
      EXPECT_NE(result.err.find(word), std::string::npos) << result.err;
    EXPECT_LT(result.err.size(), 1000u);
    if (c.peak_mb > 0) {
      // Counted above the test's own memory, which the child starts with.
      EXPECT_LT(result.peak_rss_kb, result.resident_at_fork_kb + (c.peak_mb << 10))
          << "peak resident memory in kB";
    }
  }
}

// The same nesting in the streamer-info record of an input counted with
// --count and of a ROOT results part given to qelmerge.
TEST(HostileRootFile, NestingTooDeepIsRefusedByTheCountAndByTheMerge) {
  TempDir dir;
  dir.write("exogam.txt", "Exogam Flange 3 Distance 147\nExogam Flange 7 Distance 147\n");
  dir.write("eff.txt", "Efficiency Eff Energy 3 0 30 FullEnergy\n");
  std::string tree = fixture_tree();
  dir.write("run.root", tree);
  testing_support::RunOptions options;
  options.workdir = dir.path().string();
  ASSERT_EQ(testing_support::run_program(
                QELEFFICIENCY_PROGRAM,
                {"-D", "exogam.txt", "-E", "eff.txt", "-I", "run.root", "-O", "part.root"}, options)
                .exit_status,
            0);
  std::string part = read_file(dir.path() / "part.root");
  ASSERT_EQ(
      testing_support::run_program(QELMERGE_PROGRAM, {"-O", "merged.csv", "part.root"}, options)
          .exit_status,
      0);
  nest_streamer_info(tree, 20000);
  nest_streamer_info(part, 20000);
  dir.write(kDamaged, tree);
  dir.write("damaged-part.root", part);
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* file;
  } runs[] = {
      {QELEFFICIENCY_PROGRAM, {"--count", "-I", kDamaged}, kDamaged},
      {QELMERGE_PROGRAM, {"-O", "merged.csv", "damaged-part.root"}, "damaged-part.root"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.program);
    const auto result = testing_support::run_program(run.program, run.args, options);
    EXPECT_EQ(result.signal, 0) << "killed by signal " << result.signal;
    EXPECT_EQ(result.exit_status, 1) << result.err;
    EXPECT_NE(result.err.find(run.file), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nested more than 1000 deep"), std::string::npos) << result.err;
  }
}

std::vector<HostileCase> hostile_cases() {
  return {
      {"StreamerInfoNested20000Deep",
       [](std::string& b) { nest_streamer_info(b, 20000); },
       {"streamer-info record", "nested more than 1000 deep"}},
      {"StreamerInfoNestedJustTooDeep",
       [](std::string& b) { nest_streamer_info(b, 1001); },
       {"streamer-info record", "nested more than 1000 deep"}},
      {"BranchListsItself",
       [](std::string& b) { list_first_branch_under(b, "Energy"); },
       {"SimulatedTree", "'Energy' lists itself, or a branch that holds it"}},
      {"BranchListedUnderTwoParents",
       [](std::string& b) { list_first_branch_under(b, "Theta"); },
       {"SimulatedTree", "'Energy' is listed twice"}},
      {"BombBasket",
       [](std::string& b) { make_bomb_basket(b, 0xFFFFFF); },
       {"basket 0 of branch 'Energy'", "more than its 600 entries of 8 bytes can need"}},
      // 1 GiB declared, 32 MiB decoded before the damage shows.
      {"StreamerInfoBomb",
       [](std::string& b) { bomb_streamer_info(b, 64); },
       {"streamer-info record", "zstd"},
       256},
      {"ClassIsItsOwnBase",
       [](std::string& b) { rename_base(b, "TBranch", "TAttFill", "TBranch"); },
       {"class TBranch is described as a base class of itself"}},
      {"ClassIsABaseOfItsBase",
       [](std::string& b) {
         rename_base(b, "TBranch", "TAttFill", "TLeaf");
         rename_base(b, "TLeaf", "TNamed", "TLeaf");
       },
       {"class TLeaf is described as a base class of itself"}},
      {"BranchesNestedTooDeep",
       [](std::string& b) { chain_branches(b, 1001); },
       {"SimulatedTree", "branches nested more than 1000 deep"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, HostileRootFile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
