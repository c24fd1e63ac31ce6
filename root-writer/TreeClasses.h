#pragma once

#include <cstdint>
#include <vector>

#include "LeafType.h"
#include "StreamerInfoRecord.h"

namespace root_writer {

// The class versions the tree record streams and its class tables describe.
constexpr std::int16_t kTTreeVersion = 20, kTBranchVersion = 13, kTLeafVersion = 2,
                       kTLeafXVersion = 1;
// ROOT::TIOFeatures's checksum, which its objects stream after a version 0.
constexpr std::uint32_t kIOFeaturesChecksum = 0x1AA12F10;

// Every class a flat tree of `leaf_types` streams (the tree, its branches,
// their leaves and base classes), and the collections that hold them.
std::vector<ClassSpec> classes_of_flat_tree(const std::vector<LeafType>& leaf_types);

}  // namespace root_writer
