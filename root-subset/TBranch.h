#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TLeaf.h"
#include "TObjArray.h"

// One branch of a tree and its leaves. Its class is ROOT's: TBranch for a
// branch made from a leaf list, TBranchElement for an object branch or one
// member of a split object, or another object branch class (TBranchObject,
// ...) that this subset cannot read.
class TBranch : public TNamed {
 public:
  // What a TBranchElement says of the data it holds: the class it is a part of
  // (fClassName), the class whose member it is (fParentName), the class of a
  // collection's elements (fClonesName), the member's index in its class's
  // layout (fID; -1 or -2 for a whole object), how it is split (fType: 0 a
  // member or a whole object, 1 or 2 a base class or a member object, 3 and 4
  // a TClonesArray or an STL collection, 31 and 41 a member of their
  // elements) and the member's streamer type code (fStreamerType; -1 none).
  struct Element {
    std::string class_name;
    std::string parent_name;
    std::string clones_name;
    Int_t id = -1;
    Int_t type = 0;
    Int_t streamer_type = -1;
    Int_t class_version = 0;  // of class_name
  };

  TBranch(std::string class_name, std::string name, std::string title);
  TBranch(const TBranch&) = delete;
  TBranch& operator=(const TBranch&) = delete;

  TObjArray* GetListOfLeaves() { return &leaf_list_; }
  Int_t GetNleaves() const { return leaf_list_.GetEntries(); }
  TObjArray* GetListOfBranches() { return &branch_list_; }
  const TObjArray* GetListOfBranches() const { return &branch_list_; }
  // The leaf named `name` of this branch, or nullptr.
  TLeaf* FindLeaf(const char* name);
  const char* ClassName() const override { return class_name_.c_str(); }

  // Builds the branch: adds a leaf it owns, or a sub-branch it owns.
  TLeaf* AddLeaf(TLeaf::Description description);
  TBranch* AddBranch(std::unique_ptr<TBranch> branch);
  void SetElement(Element element) { element_ = std::move(element); }
  // Of a TBranchElement only (else the defaults).
  const Element& GetElement() const { return element_; }

 private:
  std::string class_name_;
  Element element_;
  std::vector<std::unique_ptr<TLeaf>> leaves_;
  std::vector<std::unique_ptr<TBranch>> branches_;
  TObjArray leaf_list_;
  TObjArray branch_list_;
};
