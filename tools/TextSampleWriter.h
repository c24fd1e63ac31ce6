#pragma once

#include <cstddef>
#include <vector>

#include "OutputFile.h"
#include "SampleSink.h"

namespace sample {

// Writes events as ROOT's text format for trees: the branch line
// `Energy/D:Theta/D:Phi/D:FullEnergy/I:Flange/I`, then one entry per line with
// the values separated by single blanks. Doubles take their shortest form that
// reads back to the same value; ints are written plainly.
class TextSampleWriter : public SampleSink {
 public:
  explicit TextSampleWriter(OutputFile& file);

  void write(const SampleEvent& event) override;
  void finish() override;  // writes what is buffered

 private:
  void flush();

  OutputFile& file_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace sample
