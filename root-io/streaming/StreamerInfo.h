#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qel_root_subset {

// One member of a class as a file's streamer-info record describes it: what
// kind of element it is (TStreamerBase, TStreamerBasicType, ...) and its type
// code, its name and, where the kind needs them, its array length, type name,
// base-class version or the member that counts its elements.
struct StreamerElement {
  std::string kind;
  int type = 0;
  std::string name;
  std::string title;  // the member's comment; a packed float's range starts it
  int array_length = 0;
  std::string type_name;
  int base_version = 0;
  std::string count_name;
};

// How the objects of one class version are laid out, member by member.
struct StreamerInfo {
  std::string class_name;
  std::uint32_t checksum = 0;
  int class_version = 0;
  std::vector<StreamerElement> elements;
};

// The class layouts a file carries, by class and version or by checksum.
class StreamerInfos {
 public:
  void add(StreamerInfo info);
  const StreamerInfo* find(const std::string& class_name, int version) const;
  const StreamerInfo* find_by_checksum(const std::string& class_name, std::uint32_t checksum) const;
  bool empty() const { return infos_.empty(); }

 private:
  std::map<std::pair<std::string, int>, StreamerInfo> infos_;
};

}  // namespace qel_root_subset
