/*
 * Bootstraps the class layouts of a file: finds the record through the file header, reads its list
 * with an ObjectReader that has no layouts from the file, and converts the items.
 */
#include "root-io/streaming/FileStreamerInfos.h"

#include <variant>
#include <vector>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/bytes/RootFileError.h"
#include "root-io/streaming/ObjectReader.h"

namespace qel_root_subset {

StreamerInfos read_streamer_infos(const RootFile& file, const std::string& what) {
  const FileHeader& header = file.header();
  if (header.seek_info == 0) return {};
  const Record record = file.read_record(header.seek_info, what, header.nbytes_info);
  const std::string where = file.path() + ": " + what;
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  // Steps over the key instead of cutting it off, because the reader resolves class and object
  // references by positions counted from the buffer's start.
  in.seek(static_cast<std::size_t>(record.key.key_length));
  // The record's own classes are described by the built-in layouts.
  const StreamerInfos none;
  ObjectReader reader(in, none);
  const MemberValue list = reader.read_in_place("TList");
  const auto* items = std::get_if<std::vector<ObjectPtr>>(&list);
  if (items == nullptr)
    throw RootFileError(file.path() +
                        ": the streamer-info record holds no list: the file is damaged");
  return streamer_infos_of(*items);
}

}  // namespace qel_root_subset
