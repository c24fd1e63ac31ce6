#pragma once

#include <memory>

#include "GeneratorOptions.h"
#include "OutputFile.h"
#include "SampleEvent.h"

namespace sample {

// Where the generated entries go, in one of the output formats.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void write(const SampleEvent& event) = 0;
  // Writes what is buffered and completes the format; the file is then ready
  // for OutputFile::commit().
  virtual void finish() = 0;
};

// The writer of `options.format` over `file`.
std::unique_ptr<SampleSink> make_sample_sink(const GeneratorOptions& options, OutputFile& file);

}  // namespace sample
