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
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FloorCounts.h"
#include "NumericType.h"
#include "TBranch.h"
#include "TLeaf.h"
#include "TObjArray.h"
#include "qel_root_subset/Basket.h"
#include "qel_root_subset/RootFile.h"
#include "qel_root_subset/RootTreeModel.h"
#include "qel_root_subset/WorkerPool.h"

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

// Writes the values of `basket`'s entries first..first+n-1 as doubles to out[0..n).
void convert(qel::NumericType type, const DecodedBasket& basket, std::int64_t first, std::int64_t n,
             double* out) {
  const auto run = [&](auto tag, double (*read)(const std::uint8_t*)) {
    constexpr std::size_t size = sizeof(decltype(tag));
    const std::uint8_t* p =
        basket.values.data() + static_cast<std::size_t>(first - basket.first_entry) * size;
    for (std::int64_t i = 0; i < n; ++i, p += size) out[i] = read(p);
  };
  switch (type) {
    case qel::NumericType::kChar:
      return run(std::int8_t{}, big_endian<std::int8_t>);
    case qel::NumericType::kUChar:
    case qel::NumericType::kBool:
      return run(std::uint8_t{}, big_endian<std::uint8_t>);
    case qel::NumericType::kShort:
      return run(std::int16_t{}, big_endian<std::int16_t>);
    case qel::NumericType::kUShort:
      return run(std::uint16_t{}, big_endian<std::uint16_t>);
    case qel::NumericType::kInt:
      return run(std::int32_t{}, big_endian<std::int32_t>);
    case qel::NumericType::kUInt:
      return run(std::uint32_t{}, big_endian<std::uint32_t>);
    case qel::NumericType::kLong64:
      return run(std::int64_t{}, big_endian<std::int64_t>);
    case qel::NumericType::kULong64:
      return run(std::uint64_t{}, big_endian<std::uint64_t>);
    case qel::NumericType::kFloat:
      return run(float{}, big_endian<float>);
    case qel::NumericType::kDouble:
      return run(double{}, big_endian<double>);
  }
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
  const std::int64_t entries = model->tree->GetEntries();

  const auto leaf_of = [&](const std::string& name) -> const TLeaf* {
    TBranch* branch = model->tree->GetBranch(name.c_str());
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
        {*type, BasketOwner{input, tree_name, name, leaf->GetLenType()},
         basket_locations(input, tree_name, name, model->baskets.at(branch), entries)});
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

  floor_counts::Counts total(plan);
  std::atomic<std::size_t> next{0};
  std::mutex merge;
  std::exception_ptr failure;
  const auto bytes = file.bytes();
  const auto work = [&] {
    try {
      floor_counts::Counts counts(plan);
      std::vector<double> values;
      std::vector<double> entry(columns.size());
      for (std::size_t i = next++; i + 1 < cuts.size(); i = next++)
        count_range(*bytes, columns, cuts[i], cuts[i + 1], counts, values, entry);
      const std::lock_guard<std::mutex> lock(merge);
      total.add(counts);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(merge);
      failure = std::current_exception();
    }
  };
  const unsigned threads = configured_threads();
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
  floor_counts::write_results(total, output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: root_file_floor DETECTORS EFFICIENCY INPUT TREE OUTPUT\n");
    return 2;
  }
  try {
    return run(argv[1], argv[2], argv[3], argv[4], argv[5]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "root_file_floor: %s\n", error.what());
    return 1;
  }
}
