// The floor for qelefficiency over a ROOT file: the same results CSV computed
// from the same baskets with every processor and nothing else. The entries are
// cut at the baskets of the branch that has the fewest; each thread takes such
// a range in turn, decompresses the baskets of every branch it reads that hold
// entries of the range, turns their values into doubles and counts them into
// counters of its own; the counters are added up at the end. No chain, no
// reader, no progress line.
//
//   root_file_floor DETECTORS EFFICIENCY INPUT TREE OUTPUT   (DETECTORS may be "")
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FloorCounts.h"
#include "FloorProgram.h"
#include "NumericType.h"
#include "ParallelCounts.h"
#include "TBranch.h"
#include "TLeaf.h"
#include "TObjArray.h"
#include "TTree.h"
#include "qel_root_subset/Basket.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/WorkerPool.h"
#include "root-io/records/RootFile.h"

namespace {

using namespace qel_root_subset;

// One branch read: its type, the names its baskets' messages give, its baskets.
struct Column {
  qel::NumericType type;
  BasketOwner owner;
  std::vector<BasketLocation> baskets;
};

template <typename T>
double big_endian(const std::uint8_t* p) {
  std::uint8_t bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = p[sizeof(T) - 1 - i];
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return static_cast<double>(value);
}

// convert for a branch of type T.
template <typename T>
void convert_as(const DecodedBasket& basket, std::int64_t first, std::int64_t n, double* out) {
  const std::uint8_t* p =
      basket.values.data() + static_cast<std::size_t>(first - basket.first_entry) * sizeof(T);
  for (std::int64_t i = 0; i < n; ++i, p += sizeof(T)) out[i] = big_endian<T>(p);
}

using Converter = void (*)(const DecodedBasket&, std::int64_t, std::int64_t, double*);

// In the order of qel::NumericType, so that a type's converter is at its index; a
// Bool_t is one byte, 0 or 1.
constexpr Converter kConverters[] = {
    convert_as<std::int8_t>,   convert_as<std::uint8_t>,  convert_as<std::int16_t>,
    convert_as<std::uint16_t>, convert_as<std::int32_t>,  convert_as<std::uint32_t>,
    convert_as<std::int64_t>,  convert_as<std::uint64_t>, convert_as<float>,
    convert_as<double>,        convert_as<std::uint8_t>,
};
static_assert(std::size(kConverters) == static_cast<std::size_t>(qel::NumericType::kBool) + 1);

// Writes the values of `basket`'s entries first..first+n-1 as doubles to out[0..n).
void convert(qel::NumericType type, const DecodedBasket& basket, std::int64_t first, std::int64_t n,
             double* out) {
  kConverters[static_cast<std::size_t>(type)](basket, first, n, out);
}

// Counts the entries [begin, end) into `counts`: decodes each column's baskets
// that hold some of them. `values` holds (end - begin) doubles per column.
void count_range(const FileBytes& bytes, const std::vector<Column>& columns, std::int64_t begin,
                 std::int64_t end, floor_counts::Counts& counts, std::vector<double>& values,
                 std::vector<double>& entry) {
  const std::size_t n = static_cast<std::size_t>(end - begin);
  values.resize(n * columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto& baskets = columns[c].baskets;
    // The last basket that starts at or before `begin`.
    std::size_t b =
        static_cast<std::size_t>(std::upper_bound(baskets.begin(), baskets.end(), begin,
                                                  [](std::int64_t e, const BasketLocation& l) {
                                                    return e < l.first_entry;
                                                  }) -
                                 baskets.begin() - 1);
    for (std::int64_t at = begin; at < end; ++b) {
      const DecodedBasket basket = decode_basket(bytes, baskets[b], b, columns[c].owner);
      const std::int64_t stop = std::min(end, basket.first_entry + basket.entries);
      convert(columns[c].type, basket, at, stop - at,
              values.data() + c * n + static_cast<std::size_t>(at - begin));
      at = stop;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < columns.size(); ++c) entry[c] = values[c * n + i];
    counts.fill(entry.data());
  }
}

int run(const std::string& detectors, const std::string& efficiency, const std::string& input,
        const std::string& tree_name, const std::string& output) {
  const RootFile file(input);
  const auto model = read_tree_model(file, tree_name);
  if (!model) throw std::runtime_error("'" + input + "' holds no tree '" + tree_name + "'");
  TTree tree(model->tree);
  const std::int64_t entries = tree.GetEntries();

  const auto leaf_of = [&](const std::string& name) -> const TLeaf* {
    TBranch* branch = tree.GetBranch(name.c_str());
    if (branch == nullptr || branch->GetNleaves() != 1) return nullptr;
    return static_cast<const TLeaf*>(branch->GetListOfLeaves()->At(0));
  };
  const TLeaf* flange = leaf_of("Flange");
  const auto flange_type = flange ? qel::numeric_type_named(flange->GetTypeName()) : std::nullopt;
  const floor_counts::Plan plan =
      floor_counts::make_plan(detectors, efficiency, flange_type && qel::is_integer(*flange_type));

  std::vector<Column> columns;
  for (const auto& name : plan.branches) {
    const TLeaf* leaf = leaf_of(name);
    const auto type = leaf ? qel::numeric_type_named(leaf->GetTypeName()) : std::nullopt;
    if (!type) throw std::runtime_error("'" + input + "' has no numeric branch " + name);
    TBranch* branch = leaf->GetBranch();
    columns.push_back(
        {*type,
         BasketOwner{input, tree_name, name, leaf->GetLenType(), branch->GetName(), tree.GetName()},
         basket_locations(input, tree_name, name, model->baskets.at(&branch->model()), entries)});
  }
  // The ranges: the baskets of the column with the fewest.
  std::vector<std::int64_t> cuts{0};
  if (!columns.empty()) {
    const auto fewest = std::min_element(
        columns.begin(), columns.end(),
        [](const Column& a, const Column& b) { return a.baskets.size() < b.baskets.size(); });
    for (const auto& basket : fewest->baskets)
      if (basket.entries > 0) cuts.push_back(basket.first_entry + basket.entries);
  }

  const auto bytes = file.bytes();
  const auto new_counter = [&]() -> floor_counts::PieceCounter {
    // A thread's own room for a range's values and for one entry.
    return [&, values = std::vector<double>(), entry = std::vector<double>(columns.size())](
               std::size_t i, floor_counts::Counts& counts) mutable {
      count_range(*bytes, columns, cuts[i], cuts[i + 1], counts, values, entry);
    };
  };
  floor_counts::write_results(
      floor_counts::count_pieces(plan, cuts.size() - 1, configured_threads(), new_counter), output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return floor_counts::floor_main(
      argc, argv, "root_file_floor", "DETECTORS EFFICIENCY INPUT TREE OUTPUT",
      [](char** words) { return run(words[1], words[2], words[3], words[4], words[5]); });
}
