#pragma once

#include <string>

#include "TObject.h"

class TBranch;

// One leaf of a branch: the type and count of the values it holds per entry.
// Its class is ROOT's: TLeafB, TLeafS, TLeafI, TLeafL, TLeafF, TLeafD, TLeafO,
// TLeafC (string), TLeafElement (the leaf of a TBranchElement), or another
// class for leaves this subset cannot read (TLeafObject, ...).
class TLeaf : public TNamed {
 public:
  struct Description {
    std::string class_name;
    std::string name;
    std::string title;
    Int_t len = 1;       // values per entry of a fixed-size leaf
    Int_t len_type = 0;  // bytes per value
    bool is_unsigned = false;
    TLeaf* leaf_count = nullptr;  // counter leaf of a variable-length array
    // A TLeafElement's type: a basic type's name, Double32_t, or the class or
    // container it holds.
    std::string element_type;
  };

  TLeaf(Description description, TBranch* branch);

  // The C++ type of a basic leaf (Char_t ... Bool_t); a TLeafElement's own
  // type; "" for other classes.
  virtual const char* GetTypeName() const;
  virtual Int_t GetLen() const { return len_; }
  virtual TLeaf* GetLeafCount() const { return leaf_count_; }
  virtual void SetLeafCount(TLeaf* leaf) { leaf_count_ = leaf; }
  Int_t GetLenType() const { return len_type_; }
  Bool_t IsUnsigned() const { return is_unsigned_; }
  TBranch* GetBranch() const { return branch_; }
  const char* ClassName() const override { return class_name_.c_str(); }

 private:
  std::string class_name_;
  std::string element_type_;
  Int_t len_;
  Int_t len_type_;
  bool is_unsigned_;
  TLeaf* leaf_count_;
  TBranch* branch_;
};
