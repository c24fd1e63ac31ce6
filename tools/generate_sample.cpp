// generate_sample: writes a simulated input for qelefficiency (see SampleEvent.h
// for the physics model and SampleWriter.h for the file format).
#include <exception>
#include <iostream>

#include "EnergySource.h"
#include "GeneratorOptions.h"
#include "OutputFile.h"
#include "SampleEvent.h"
#include "SampleWriter.h"

namespace {

void write_sample(const sample::GeneratorOptions& options) {
  const auto source = options.range_keV ? sample::EnergySource::uniform(options.range_keV->first,
                                                                        options.range_keV->second)
                                        : sample::EnergySource::europium152();
  sample::EventGenerator generator(source, options.seed);
  sample::OutputFile file(options.output);
  sample::SampleWriter writer(file);
  for (std::uint64_t i = 0; i < options.entries; ++i) writer.write(generator.next());
  writer.finish();
  file.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = sample::parse_command_line(argc, argv);
  if (!parsed.options) return parsed.exit_status;
  try {
    write_sample(*parsed.options);
  } catch (const std::exception& e) {
    std::cerr << "generate_sample: " << e.what() << '\n';
    return 1;
  }
  std::cout << "generate_sample: wrote " << parsed.options->entries << " entries to '"
            << parsed.options->output << "'\n";
  return 0;
}
