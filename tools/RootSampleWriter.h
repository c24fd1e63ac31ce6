#pragma once

#include "OutputFile.h"
#include "SampleSink.h"
#include "TreeFileWriter.h"

namespace sample {

// Writes events as a ROOT file holding one flat tree with the branches
// Energy/D, Theta/D, Phi/D, FullEnergy/I and Flange/I (and, with crystals,
// Crystal/I and DetID/I; and, last, Weight/D with --weight).
class RootSampleWriter : public SampleSink {
 public:
  RootSampleWriter(OutputFile& file, const GeneratorOptions& options);

  void write(const SampleEvent& event) override;
  void finish() override;

 private:
  root_writer::TreeFileWriter tree_;
  bool crystals_;
  bool weight_;
  std::size_t weight_index_;  // the last branch, after the crystals
};

}  // namespace sample
