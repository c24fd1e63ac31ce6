// generate_sample: writes a simulated input for qelefficiency (see SampleEvent.h
// for the physics model, TextSampleWriter.h and RootSampleWriter.h for the
// file formats).
#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <new>

#include "EfficiencyModel.h"
#include "EnergySource.h"
#include "GeneratorOptions.h"
#include "OutputFile.h"
#include "ProgramOutcome.h"
#include "SampleEvent.h"
#include "SampleSink.h"
#include "StandardDescriptors.h"

namespace {

// Writes the sample; returns whether the target is a special file.
bool write_sample(const sample::GeneratorOptions& options) {
  const auto source = options.range_keV ? sample::EnergySource::uniform(options.range_keV->first,
                                                                        options.range_keV->second)
                                        : sample::EnergySource::europium152();
  sample::EventGenerator::Probability full_energy;
  if (!options.efficiency_model.empty()) {
    full_energy = [curve = fit::parse_model_curve(options.efficiency_model)](double energy) {
      // Where the curve is undefined (E <= 0, a RadWare polynomial below 0)
      // no ray counts as full energy.
      const double log_eps = curve.log_efficiency(energy);
      return std::isfinite(log_eps) ? std::min(1.0, std::exp(log_eps)) : 0.0;
    };
  }
  sample::EventGenerator generator(source, options.seed, full_energy);
  if (options.crystals) generator.DrawCrystals();
  const bool root_file = options.format == sample::OutputFormat::root ||
                         options.format == sample::OutputFormat::rntuple;
  sample::OutputFile file(options.output, root_file ? sample::OutputFile::Access::rewrites
                                                    : sample::OutputFile::Access::appends);
  const auto sink = sample::make_sample_sink(options, file);
  for (std::uint64_t i = 0; i < options.entries; ++i) sink->write(generator.next());
  sink->finish();
  file.commit();
  return file.in_place();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed standard stream must not be taken
  // by a results file.
  if (!command_line::ensure_standard_descriptors()) {
    std::cerr << "generate_sample: cannot open /dev/null in place of a closed standard stream; "
                 "run it with standard input, output and error open"
              << std::endl;
    return 1;
  }
  sample::GeneratorOptions options;
  bool in_place = false;
  try {
    options = sample::parse_command_line(argc, argv);
    in_place = write_sample(options);
  } catch (const command_line::Exit& exit) {
    return command_line::report(exit);
  } catch (const std::bad_alloc&) {
    std::cerr << "generate_sample: out of memory (no sample written)\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "generate_sample: " << e.what() << '\n';
    return 1;
  }
  // Into a device or pipe the status line would mix with the data.
  (in_place ? std::cerr : std::cout)
      << "generate_sample: wrote " << options.entries << " entries to '" << options.output << "' ("
      << sample::format_description(options) << ")\n";
  return 0;
}
