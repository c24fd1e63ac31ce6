#include "TLeaf.h"

#include "qel_root_subset/LeafTypes.h"

TLeaf::TLeaf(Description d, TBranch* branch)
    : TNamed(std::move(d.name), std::move(d.title)),
      class_name_(std::move(d.class_name)),
      element_type_(std::move(d.element_type)),
      len_(d.len),
      len_type_(d.len_type),
      is_unsigned_(d.is_unsigned),
      leaf_count_(d.leaf_count),
      branch_(branch) {}

const char* TLeaf::GetTypeName() const {
  if (class_name_ == "TLeafElement") return element_type_.c_str();
  return qel_root_subset::type_name_of_leaf_class(class_name_, is_unsigned_);
}
