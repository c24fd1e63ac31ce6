#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ByteBuffer.h"

namespace root_writer {

// The class versions of the parts this writer streams, which the class tables
// of the streamer-info record describe.
constexpr std::int16_t kTObjectVersion = 1, kTNamedVersion = 1, kTObjArrayVersion = 3,
                       kTListVersion = 5;

// fBits ROOT 6.20 writes for objects in memory: on the heap, not deleted.
constexpr std::uint32_t kObjectBits = 0x03000000;

// Writes the objects of one record as ROOT's buffers stream them: object
// pointers with their class names or class tags, TObject and TNamed parts and
// the TObjArray and TList layouts of their own streamers. Tags are positions
// in the record (+2), so one writer serves one record whose buffer starts at
// the record's first byte.
class ObjectWriter {
 public:
  explicit ObjectWriter(ByteBuffer& out) : out_(out) {}

  ByteBuffer& out() { return out_; }

  // A pointer to a new object of `class_name`: the byte count, then the class
  // name the first time the record names it, its class tag after that. The
  // object's own streamer follows; end_pointer closes the count.
  struct Pointer {
    std::size_t count_pos;
    std::uint32_t object_tag;  // what a later reference to this object writes
  };
  Pointer begin_pointer(const std::string& class_name);
  void end_pointer(const Pointer& p) { out_.end_object(p.count_pos); }
  void null_pointer() { out_.u32(0); }
  void reference(std::uint32_t object_tag) { out_.u32(object_tag); }

  void tobject(std::uint32_t bits = kObjectBits);
  void tnamed(const std::string& name, const std::string& title, std::uint32_t bits = kObjectBits);

  // A TObjArray of `count` slots, unnamed; its slots (pointers) follow and
  // end_object(returned position) closes it.
  std::size_t begin_object_array(std::int32_t count, std::uint32_t bits = kObjectBits);
  // A TList named `name` of `count` items; after each item's pointer comes
  // list_option().
  std::size_t begin_list(const std::string& name, std::int32_t count,
                         std::uint32_t bits = kObjectBits);
  void list_option() { out_.u8(0); }
  void end_object(std::size_t count_pos) { out_.end_object(count_pos); }

 private:
  ByteBuffer& out_;
  std::map<std::string, std::uint32_t> class_tags_;
};

}  // namespace root_writer
