#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/streaming/StreamedObject.h"
#include "root-io/streaming/StreamerElementClasses.h"
#include "root-io/streaming/StreamerInfo.h"

namespace qel_root_subset {

// Reads the objects of one record as ROOT's TBufferFile wrote them: byte counts
// and versions, object pointers with their class and object tags, the
// collections and a few classes that have streamers of their own, and every
// other class member by member from the layouts of the file's streamer-info
// record. Tags are positions in the record, so one reader serves one record.
class ObjectReader {
 public:
  // Objects nested deeper than this (in collections, members, base classes)
  // are refused: real files nest a few tens of levels.
  static constexpr int kMaxNesting = 1000;

  ObjectReader(ByteCursor& in, const StreamerInfos& infos) : in_(in), infos_(infos) {}

  // An object pointer: null, a reference to an object read before, or a new
  // object with its class.
  ObjectPtr read_pointer();
  // An object of `class_name` written in place (a record's top object, a
  // member object): its streamer's bytes without a pointer header.
  MemberValue read_in_place(const std::string& class_name);

 private:
  void read_into(const std::string& class_name, StreamedObject& into);
  void read_by_layout(const std::string& class_name, StreamedObject& into);
  void read_element(const StreamerElement& element, StreamedObject& into);
  void read_tobject(StreamedObject& into);
  void read_tnamed(StreamedObject& into);
  std::vector<ObjectPtr> read_collection(bool is_list, StreamedObject& into);
  void read_streamer_info(StreamedObject& into);
  // One class's part of a streamer element: its version, its base's part,
  // the members it adds.
  void read_streamer_element(const ElementClass& element_class, StreamedObject& into);
  void read_basket(StreamedObject& into);
  MemberValue read_array(const std::string& class_name);
  // An STL member `type_name`: a vector of objects of basic members (as
  // pair<double,double>) streamed member-wise, or nothing, skipped whole.
  MemberValue read_member_wise_vector(const std::string& type_name);

  // Reads a byte count and a version; `end` is where the object ends (0 when
  // it carries no byte count).
  int read_version(std::size_t& end);
  void check_end(std::size_t end, const std::string& class_name);

  // Counts one more level of objects inside objects while alive; refuses the
  // record past a depth no real file comes near.
  class Nesting {
   public:
    explicit Nesting(ObjectReader& reader);
    ~Nesting() { --reader_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    ObjectReader& reader_;
  };

  ByteCursor& in_;
  const StreamerInfos& infos_;
  int depth_ = 0;
  // The objects whose reading has begun and not ended: a reference to one of
  // them points back to an object that encloses it.
  std::set<const StreamedObject*> unfinished_;
  // The base classes being read, with the object they are read into.
  std::vector<std::pair<const StreamedObject*, std::string>> bases_;
  std::map<std::uint32_t, std::string> classes_;  // class tag -> class name
  std::map<std::uint32_t, ObjectPtr> objects_;    // object tag -> object
};

// Turns the items of a streamer-info record's list into the file's layouts.
StreamerInfos streamer_infos_of(const std::vector<ObjectPtr>& items);

}  // namespace qel_root_subset
