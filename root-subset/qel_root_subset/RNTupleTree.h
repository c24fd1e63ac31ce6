#pragma once

#include <memory>

#include "root-io/rntuple/Descriptor.h"

class TTree;

namespace qel_root_subset {

// The class of the branches that stand for the fields of an RNTuple that hold
// no basic value per entry: their leaf's title says what they hold ("a
// variable-length collection"), its type the field's type.
inline constexpr const char* kRefusedFieldClass = "ROOT::RFieldBase";

// The tree that stands for an RNTuple: a branch of one leaf for each
// top-level field, in field order.
std::unique_ptr<TTree> rntuple_tree(const rntuple::Descriptor& d);

}  // namespace qel_root_subset
