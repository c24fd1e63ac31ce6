#pragma once

#include <string>

#include "root-io/streaming/StreamerInfo.h"

namespace qel_root_subset {

// The layouts of the leaf classes (TLeaf version 2, TLeafB ... TLeafD32
// version 1), for files that do not describe them: some writers leave out
// the classes every ROOT knows. nullptr for another class or version.
const StreamerInfo* builtin_layout(const std::string& class_name, int version);

}  // namespace qel_root_subset
