#pragma once

#include "qel_root_subset/TreeModel.h"
#include "root-io/rntuple/Descriptor.h"

namespace qel_root_subset {

// The class of the branches that stand for the fields of an RNTuple that hold
// no basic value per entry: their leaf's title says what they hold ("a
// variable-length collection"), its type the field's type.
inline constexpr const char* kRefusedFieldClass = "ROOT::RFieldBase";

// The tree model that stands for an RNTuple: a branch of one leaf for each
// top-level field, in field order.
TreeModel rntuple_tree(const rntuple::Descriptor& d);

}  // namespace qel_root_subset
