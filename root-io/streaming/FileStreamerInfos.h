#pragma once

#include <string>

#include "root-io/records/RootFile.h"
#include "root-io/streaming/StreamerInfo.h"

namespace qel_root_subset {

// The class layouts of `file`'s streamer-info record, read with the built-in
// layouts only; none for a file without the record. `what` names the record
// in messages ("run.root: the streamer-info record at byte 412: ..."). Throws
// RootFileError for a damaged record, or one that holds no list.
StreamerInfos read_streamer_infos(const RootFile& file, const std::string& what);

}  // namespace qel_root_subset
