/*
 * Reads a file's class descriptions: the header gives the record's place and size, and its TList
 * is read with an empty set of infos, because the infos that other objects need are what this
 * yields.
 */
#include "WrittenInfos.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "root-io/bytes/ByteCursor.h"
#include "root-io/streaming/ObjectReader.h"

namespace root_writer_tests {

using namespace qel_root_subset;

StreamerInfos infos_of(const RootFile& file) {
  const Record record =
      file.read_record(file.header().seek_info, "streamer info", file.header().nbytes_info);
  static const std::string where = "streamer info";
  ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
  in.seek(static_cast<std::size_t>(record.key.key_length));
  const StreamerInfos none;
  ObjectReader reader(in, none);
  const MemberValue list = reader.read_in_place("TList");
  EXPECT_EQ(in.pos(), in.size()) << "the record has bytes after its list";
  // std::get throws if the list did not read as a vector of objects.
  return streamer_infos_of(std::get<std::vector<ObjectPtr>>(list));
}

}  // namespace root_writer_tests
