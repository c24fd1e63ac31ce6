#pragma once

#include "OutputFile.h"
#include "SampleSink.h"
#include "TreeFileWriter.h"
#include "rntuple/NTupleFileWriter.h"

namespace sample {

// Writes events as a ROOT file holding one flat tree (Writer: TreeFileWriter)
// or one RNTuple (NTupleFileWriter) with the branches or fields Energy/D,
// Theta/D, Phi/D, FullEnergy/I and Flange/I (and, with crystals, Crystal/I and
// DetID/I; and, last, Weight/D with --weight).
template <typename Writer>
class FlatSampleWriter : public SampleSink {
 public:
  FlatSampleWriter(OutputFile& file, const GeneratorOptions& options);

  void write(const SampleEvent& event) override;
  void finish() override;

 private:
  Writer tree_;
  bool crystals_;
  bool weight_;
  std::size_t weight_index_;  // the last branch, after the crystals
};

using RootSampleWriter = FlatSampleWriter<root_writer::TreeFileWriter>;
using NTupleSampleWriter = FlatSampleWriter<root_writer::NTupleFileWriter>;

}  // namespace sample
