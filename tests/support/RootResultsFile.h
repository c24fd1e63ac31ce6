#pragma once

// ROOT results files as the tests take them apart and put them together: every
// object read back through the record layers, the histograms rewritten with
// our writer (to make damaged parts).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Histogram1D.h"
#include "root-io/streaming/ObjectReader.h"

namespace testing_support {

// Every object of a ROOT file read through its own streamer infos, by path
// ("Eff_total", "flange_03/Eff_f3_total"); directories are entered, not kept.
std::map<std::string, qel_root_subset::ObjectPtr> objects_of(const std::filesystem::path& path);

// Two streamed objects are equal: numbers, texts and arrays as they are,
// objects member by member.
bool same_object(const qel_root_subset::ObjectPtr& a, const qel_root_subset::ObjectPtr& b);

// The doubles of array member `member` of `o`; empty when it has none.
std::vector<double> doubles_of(const qel_root_subset::StreamedObject& o, const std::string& member);

// A histogram of a results file, as our writer takes it, with its directory.
struct StoredHistogram {
  std::string directory;  // empty: the top directory
  root_writer::Histogram1D h;
};

// The TH1Ds of the results file at `path`, in the order of its keys (the
// graphs are left out).
std::vector<StoredHistogram> histograms_of(const std::filesystem::path& path);

// Writes `histograms` as a ROOT file at `path` with our writer, each in its
// directory, made as first named.
void write_histograms(const std::filesystem::path& path,
                      const std::vector<StoredHistogram>& histograms);

// The histogram of `histograms` named `name`; throws std::invalid_argument
// when there is none.
StoredHistogram& histogram_named(std::vector<StoredHistogram>& histograms, const std::string& name);

}  // namespace testing_support
