/*
 * Turns the generator's options into a branch list and writer settings, then copies each event
 * into the writer by branch index. The constructor opens the tree or RNTuple over the caller's
 * OutputFile, write() sets the values of one entry and ends it, and finish() closes the writer.
 * The same code serves both formats through the Writer parameter.
 */
#include "RootSampleWriter.h"

#include "ReproducibleFile.h"

namespace sample {

namespace {

using root_writer::LeafType;

// Indexes for tree_.set(), which must follow the order in which branches() lists the columns. The
// weight has no constant because its place depends on the crystals.
enum Branch : std::size_t { kEnergy, kTheta, kPhi, kFullEnergy, kFlange, kCrystal, kDetectorId };

const std::vector<root_writer::BranchDefinition> kBranches = {{"Energy", LeafType::double64},
                                                              {"Theta", LeafType::double64},
                                                              {"Phi", LeafType::double64},
                                                              {"FullEnergy", LeafType::int32},
                                                              {"Flange", LeafType::int32}};

// The order of the two tests matters: the weight goes after the crystal columns, where
// weight_index_ expects it.
std::vector<root_writer::BranchDefinition> branches(const GeneratorOptions& options) {
  auto all = kBranches;
  if (options.crystals) {
    all.push_back({"Crystal", LeafType::int32});
    all.push_back({"DetID", LeafType::int32});
  }
  if (options.weight) all.push_back({"Weight", LeafType::double64});
  return all;
}

root_writer::WriterOptions writer_options(const GeneratorOptions& options) {
  root_writer::WriterOptions w;
  w.file_name = options.output;
  w.tree_title = "Simulated Exogam entries";
  w.compression = options.compression;
  // Date, UTC and UUID are set together, since one of them left at its default could still vary
  // between runs or time zones.
  if (options.source_date_epoch) {
    w.creation_time = *options.source_date_epoch;
    w.utc_dates = true;
    w.uuid = sample_uuid(options);
  }
  return w;
}

}  // namespace

// weight_index_ is the first index after the columns in use: 5 without crystals (kFlange is 4), 7
// with them (kDetectorId is 6).
template <typename Writer>
FlatSampleWriter<Writer>::FlatSampleWriter(OutputFile& file, const GeneratorOptions& options)
    : tree_(file, options.tree, branches(options), writer_options(options)),
      crystals_(options.crystals),
      weight_(options.weight),
      weight_index_(options.crystals ? kDetectorId + 1 : kFlange + 1) {}

template <typename Writer>
void FlatSampleWriter<Writer>::write(const SampleEvent& event) {
  tree_.set(kEnergy, event.energy_keV);
  tree_.set(kTheta, event.theta);
  tree_.set(kPhi, event.phi);
  tree_.set(kFullEnergy, event.full_energy);
  tree_.set(kFlange, event.flange);
  if (crystals_) {
    tree_.set(kCrystal, event.crystal);
    tree_.set(kDetectorId, event.detector_id);
  }
  if (weight_) tree_.set(weight_index_, sample_weight(event));
  // Ends the entry, so every branch defined must have been set above, under the same conditions as
  // in branches().
  tree_.end_entry();
}

template <typename Writer>
void FlatSampleWriter<Writer>::finish() {
  tree_.close();
}

// The member bodies are in this source file, so other sources can link only the instantiations
// named here; a further Writer needs its own line.
template class FlatSampleWriter<root_writer::TreeFileWriter>;
template class FlatSampleWriter<root_writer::NTupleFileWriter>;

}  // namespace sample
