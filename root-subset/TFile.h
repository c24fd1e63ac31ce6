#pragma once

#include <memory>

#include "TDirectory.h"

// An open ROOT file: its top directory. Open() gives nullptr for a file that
// cannot be opened or is no ROOT file (where ROOT prints why); a ROOT file
// that is damaged throws a RootFileError naming the file and the offset, as
// the rest of the subset does where ROOT prints an error and goes on.
class TFile : public TDirectory {
 public:
  static TFile* Open(const char* name, const char* option = "");
  ~TFile() override;

  Bool_t IsZombie() const { return kFALSE; }
  void Close(const char* option = "");
  const char* ClassName() const override { return "TFile"; }

 private:
  TFile(std::unique_ptr<qel_root_subset::OpenFile> file, const std::string& name);
  std::unique_ptr<qel_root_subset::OpenFile> owned_;
};
