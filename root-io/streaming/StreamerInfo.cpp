/*
 * Stores class layouts and finds them by exact version or by checksum.
 */
#include "root-io/streaming/StreamerInfo.h"

namespace qel_root_subset {

void StreamerInfos::add(StreamerInfo info) {
  auto key = std::make_pair(info.class_name, info.class_version);
  // The key is copied before info is moved from; emplace keeps the first layout when a class and
  // version repeat.
  infos_.emplace(std::move(key), std::move(info));
}

const StreamerInfo* StreamerInfos::find(const std::string& class_name, int version) const {
  const auto found = infos_.find({class_name, version});
  return found == infos_.end() ? nullptr : &found->second;
}

const StreamerInfo* StreamerInfos::find_by_checksum(const std::string& class_name,
                                                    std::uint32_t checksum) const {
  // Keys sort by version within a class, so the lowest matching version wins.
  for (const auto& [key, info] : infos_) {
    if (key.first == class_name && info.checksum == checksum) return &info;
  }
  return nullptr;
}

}  // namespace qel_root_subset
