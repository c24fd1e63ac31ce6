/*
 * Picks the writer for the chosen output format and hands it the open file. The two ROOT formats
 * take the whole options, while the text formats share one writer and differ only in the LineStyle
 * passed.
 */
#include "SampleSink.h"

#include "RootSampleWriter.h"
#include "TextSampleWriter.h"

namespace sample {

std::unique_ptr<SampleSink> make_sample_sink(const GeneratorOptions& options, OutputFile& file) {
  if (options.format == OutputFormat::root) {
    return std::make_unique<RootSampleWriter>(file, options);
  }
  if (options.format == OutputFormat::rntuple) {
    return std::make_unique<NTupleSampleWriter>(file, options);
  }
  if (options.format == OutputFormat::g4csv) {
    return std::make_unique<TextSampleWriter>(
        file, geant4_csv_style(options.tree, options.crystals, options.weight));
  }
  // Plain text is the fallback, so a new OutputFormat without a test above would end up here.
  return std::make_unique<TextSampleWriter>(file,
                                            text_tree_style(options.crystals, options.weight));
}

}  // namespace sample
