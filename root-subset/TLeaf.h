#pragma once

#include <string>

#include "TObject.h"

class TBranch;

namespace qel_root_subset {
struct LeafModel;
}

// One leaf of a branch: the type and count of the values it holds per entry,
// as its model (qel_root_subset/TreeModel.h) describes them.
class TLeaf : public TNamed {
 public:
  TLeaf(const qel_root_subset::LeafModel& model, TBranch* branch);

  // The C++ type of a basic leaf (Char_t ... Bool_t); a TLeafElement's own
  // type; "" for other classes.
  virtual const char* GetTypeName() const;
  virtual Int_t GetLen() const;
  virtual TLeaf* GetLeafCount() const { return leaf_count_; }
  virtual void SetLeafCount(TLeaf* leaf) { leaf_count_ = leaf; }
  Int_t GetLenType() const;
  Bool_t IsUnsigned() const;
  TBranch* GetBranch() const { return branch_; }
  const char* ClassName() const override;

  // The leaf as the file describes it.
  const qel_root_subset::LeafModel& model() const { return model_; }

 private:
  const qel_root_subset::LeafModel& model_;
  TLeaf* leaf_count_ = nullptr;
  TBranch* branch_;
};
