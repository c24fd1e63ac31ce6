#include "MergeRun.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "EfficiencyDefinitions.h"
#include "Errors.h"
#include "MergeOutputs.h"
#include "ResultsMerge.h"
#include "ResultsRootFile.h"
#include "SliceCheck.h"
#include "SliceRecord.h"

namespace qel {

namespace {

// A definitions file is a few lines; one far longer is not one.
constexpr std::streamsize kMaxDefinitionsBytes = 64 << 20;

// The -E file's bytes, read once: they are both hashed and parsed.
std::string definitions_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open efficiency file: " + std::strerror(errno));
  std::string bytes(static_cast<std::size_t>(kMaxDefinitionsBytes) + 1, '\0');
  in.read(bytes.data(), kMaxDefinitionsBytes + 1);
  if (in.bad()) throw Error(path + ": cannot read efficiency file: " + std::strerror(errno));
  if (in.gcount() > kMaxDefinitionsBytes)
    throw Error(path + ": longer than " + std::to_string(kMaxDefinitionsBytes) +
                " bytes: not an efficiency file");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The definitions that title the ROOT objects: the -E file's, checked against
// the parts, or those the ROOT parts' titles tell.
std::vector<EfficiencyDefinition> titles_of(const MergeSettings& settings,
                                            const ResultsTable& merged,
                                            const SliceCoverage& coverage) {
  if (settings.definitions.empty()) return definitions_of(merged);
  const std::string bytes = definitions_bytes(settings.definitions);
  if (coverage.record) {
    const SliceRecord& r = *coverage.record;
    const std::string hash = xxh64_hex(bytes);
    if (hash != r.definitions_hash)
      throw Error(settings.definitions + ": its XXH64 " + hash + " is not the definitions hash " +
                  r.definitions_hash + " of " + r.file + ":" + std::to_string(r.definitions_line) +
                  ": the parts were counted with other efficiency definitions; give the -E file "
                  "of the pass (" +
                  r.definitions_path + ")");
  }
  std::istringstream in(bytes);
  auto definitions = parse_efficiency_definitions(in, settings.definitions);
  check_definitions(merged, definitions, settings.definitions);
  return definitions;
}

std::string untitled(const std::vector<EfficiencyDefinition>& definitions) {
  std::string names;
  for (const auto& d : definitions)
    if (d.x_branch.empty() || d.passed_branch.empty())
      names += (names.empty() ? "'" : ", '") + d.name + "'";
  return names;
}

}  // namespace

void run_merge(const MergeSettings& s, std::ostream& warnings, const std::string& program) {
  std::vector<std::string> outputs = {s.output}, options = {"-O"};
  if (!s.root_output.empty()) {
    outputs.push_back(s.root_output);
    options.push_back("--root-output");
  }
  const std::size_t results = outputs.size();
  for (std::size_t i = 0; i < results; ++i) {
    outputs.push_back(slice_record_path(outputs[i]));
    options.push_back("the record of " + options[i]);
  }
  std::vector<std::string> inputs;
  for (const auto& part : s.parts) inputs.insert(inputs.end(), {part, slice_record_path(part)});
  if (!s.definitions.empty()) inputs.push_back(s.definitions);
  check_outputs_apart(outputs, options, inputs);

  MergeOutputs files;
  for (std::size_t i = 0; i < results; ++i) files.add(outputs[i]);

  std::vector<PartIdentity> identities;
  const SliceCoverage coverage = check_slice_records(s.parts, s.allow_incomplete, identities);
  // A record beside the merged files only when they hold part of the chain,
  // known range by range; otherwise an earlier record there would describe
  // other bytes. Created before the parts are merged, so that a record that
  // cannot be written (its name too long) is found first.
  const bool recorded = coverage.record && !coverage.complete() && coverage.unrecorded.empty();
  std::vector<std::size_t> records;
  if (recorded)
    for (std::size_t i = 0; i < results; ++i) records.push_back(files.add(outputs[results + i]));
  const ResultsTable merged = merge_results_files(s.parts);
  check_unchanged(identities);

  const bool root = is_root_file_name(s.output) || !s.root_output.empty();
  const auto definitions = root || !s.definitions.empty() ? titles_of(s, merged, coverage)
                                                          : std::vector<EfficiencyDefinition>{};
  // The flange and crystal settings title the ROOT objects as the run's did;
  // only the records know them.
  DetectorLabels labels;
  if (coverage.record) {
    labels = {coverage.record->flange, coverage.record->crystal};
  } else {
    // Else as ROOT parts' titles name them: an expression in its parentheses.
    const auto setting = [](const std::string& term) {
      return term.size() > 2 && term.front() == '(' && term.back() == ')'
                 ? term.substr(1, term.size() - 2)
                 : term;
    };
    if (!merged.flange_term.empty()) labels.flange = setting(merged.flange_term);
    labels.crystal = setting(merged.crystal_term);
  }
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < results; ++i)
    contents.push_back(
        i == 0 && !is_root_file_name(s.output)
            ? format_results_csv(merged.rows, merged.crystal_column)
            : format_results_root(merged.rows, definitions, outputs[i], labels, s.bin_centres));

  std::vector<std::string> stale;
  for (std::size_t i = 0; i < results; ++i) {
    files.set_content(i, contents[i]);
    if (!recorded) {
      stale.push_back(outputs[results + i]);
      continue;
    }
    SliceRecord record = *coverage.record;
    record.results_hash = xxh64_hex(contents[i]);
    // The merged exact sums, so that this merge can be merged again exactly.
    record.sums.clear();
    for (std::size_t row = 0; row < merged.rows.size(); ++row)
      if (merged.rows[row].weights) record.sums.emplace_back(row, *merged.rows[row].weights);
    // Exact only where every bin has its sums: a part without them leaves none.
    record.x_sums.clear();
    record.means = true;
    for (std::size_t row = 0; record.means && row < merged.rows.size(); ++row) {
      const auto& x = merged.rows[row].x_sums;
      if (!x) {
        record.means = !merged.rows[row].binned();
        continue;
      }
      if (!(x->total.is_zero() && x->passed.is_zero())) record.x_sums.emplace_back(row, *x);
    }
    if (!record.means) record.x_sums.clear();
    files.set_content(records[i], format_slice_record(record));
  }
  files.install(stale);

  if (!coverage.warning.empty()) {
    const bool both = !s.root_output.empty();
    const std::string what =
        both ? s.output + " and " + s.root_output + " hold" : s.output + " holds";
    warnings << program << ": warning: " << coverage.warning << ": " << what
             << (recorded ? std::string(" the other entries only, as ") +
                                (both ? "their records say" : "its record says")
                          : std::string(" the parts' entries without a record: what ") +
                                (both ? "they hold" : "it holds") +
                                " cannot be checked against the chain")
             << std::endl;
  }
  for (const auto& part : merged.without_x_sums)
    warnings << program << ": warning: " << part
             << " carries no exact sums of x (no slice record beside it, or one written before "
                "records held them): the merged x_mean and x_mean_passed are left empty; run the "
                "parts as slices (--first, --limit) and copy their records to merge the means"
             << std::endl;
  const std::string names = root ? untitled(definitions) : "";
  if (!names.empty())
    warnings << program << ": warning: the parts do not name the branches of " << names
             << ": the ROOT objects' titles leave them out; give -E with the definitions file to "
                "title them as one run does"
             << std::endl;
}

}  // namespace qel
