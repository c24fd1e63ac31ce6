#pragma once

#include <string>

#include "Rtypes.h"

// Base of the subset's objects that a caller can ask about (trees, branches,
// leaves). Each object knows its ROOT class name, so that InheritsFrom answers
// as ROOT's does ("TLeafI" inherits from "TLeaf", "TNamed" and "TObject").
class TObject {
 public:
  virtual ~TObject() = default;
  virtual const char* GetName() const { return ClassName(); }
  virtual const char* ClassName() const { return "TObject"; }
  Bool_t InheritsFrom(const char* classname) const;
};

// An object with a name and a title.
class TNamed : public TObject {
 public:
  TNamed() = default;
  TNamed(std::string name, std::string title) : name_(std::move(name)), title_(std::move(title)) {}
  const char* GetName() const override { return name_.c_str(); }
  const char* GetTitle() const { return title_.c_str(); }
  const char* ClassName() const override { return "TNamed"; }

 protected:
  std::string name_;
  std::string title_;
};
