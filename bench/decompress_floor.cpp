// The floor for reading a ROOT file: reads and decompresses every basket of the
// named branches on one thread, in file order, and does nothing else with them.
// What qelefficiency does beyond this (the values, the histograms, the progress
// line) is what its time above this floor costs.
//
//   decompress_floor FILE TREE BRANCH...
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "TTree.h"
#include "qel_root_subset/Basket.h"
#include "qel_root_subset/LeafTypes.h"
#include "qel_root_subset/RootTreeModel.h"
#include "root-io/records/RootFile.h"

int main(int argc, char** argv) {
  using namespace qel_root_subset;
  if (argc < 4) {
    std::fprintf(stderr, "usage: decompress_floor FILE TREE BRANCH...\n");
    return 2;
  }
  try {
    const RootFile file(argv[1]);
    const auto model = read_tree_model(file, argv[2]);
    if (!model) {
      std::fprintf(stderr, "decompress_floor: %s holds no tree '%s'\n", argv[1], argv[2]);
      return 1;
    }
    TTree tree(model->tree);
    std::uint64_t bytes = 0;
    std::int64_t values = 0;
    for (int i = 3; i < argc; ++i) {
      TBranch* branch = tree.GetBranch(argv[i]);
      if (branch == nullptr || branch->GetNleaves() != 1) {
        std::fprintf(stderr, "decompress_floor: no single-leaf branch '%s'\n", argv[i]);
        return 1;
      }
      const auto* leaf = static_cast<const TLeaf*>(branch->GetListOfLeaves()->At(0));
      const BasketOwner owner{file.path(),        argv[2],           argv[i],
                              leaf->GetLenType(), branch->GetName(), tree.GetName()};
      const auto baskets = basket_locations(file.path(), argv[2], argv[i],
                                            model->baskets.at(&branch->model()), tree.GetEntries());
      for (std::size_t b = 0; b < baskets.size(); ++b) {
        const DecodedBasket decoded = decode_basket(*file.bytes(), baskets[b], b, owner);
        bytes += decoded.values.size();
        values += decoded.entries;
      }
    }
    std::printf("%lld values, %llu bytes decompressed\n", static_cast<long long>(values),
                static_cast<unsigned long long>(bytes));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "decompress_floor: %s\n", error.what());
    return 1;
  }
}
