#pragma once

#include "root-io/records/RootFile.h"
#include "root-io/streaming/StreamerInfo.h"

namespace root_writer_tests {

// The streamer-info record of `file`, parsed by our subset's reader; the
// record must end where its list ends.
qel_root_subset::StreamerInfos infos_of(const qel_root_subset::RootFile& file);

}  // namespace root_writer_tests
