/*
 * Answers questions about a leaf from its LeafModel, which is held by reference and so must
 * outlive the leaf.
 */
#include "TLeaf.h"

#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/TreeModel.h"

TLeaf::TLeaf(const qel_root_subset::LeafModel& model, TBranch* branch)
    : TNamed(model.name, model.title), model_(model), branch_(branch) {}

const char* TLeaf::GetTypeName() const {
  if (model_.class_name == "TLeafElement") return model_.element_type.c_str();
  // The sign is passed too, because one class such as TLeafI serves Int_t and UInt_t.
  return qel_root_subset::type_name_of_leaf_class(model_.class_name, model_.is_unsigned);
}

Int_t TLeaf::GetLen() const {
  return model_.len;
}

Int_t TLeaf::GetLenType() const {
  return model_.len_type;
}

Bool_t TLeaf::IsUnsigned() const {
  return model_.is_unsigned;
}

const char* TLeaf::ClassName() const {
  return model_.class_name.c_str();
}
