/*
 * Presents an RNTuple as a tree model, so that code written for TTree branches can look at its
 * fields. A field of one basic value becomes a plain TBranch, and the others become branches whose
 * leaf tells why they are refused.
 */
#include "qel_root_subset/RNTupleTree.h"

#include "qel_root_subset/LeafTypes.h"
#include "root-io/rntuple/FlatFields.h"

namespace qel_root_subset {

using rntuple::Descriptor;
using rntuple::Field;

TreeModel rntuple_tree(const Descriptor& d) {
  TreeModel tree;
  tree.name = d.name;
  tree.entries = static_cast<std::int64_t>(d.entries);
  for (std::uint32_t id = 0; id < d.fields.size(); ++id) {
    const Field& field = d.fields[id];
    // A top-level field is its own parent; subfields are passed over.
    if (field.parent != id) continue;
    char letter = 0;
    const std::string kind = rntuple::field_kind(d, id, letter);
    LeafModel leaf;
    leaf.name = field.name;
    std::unique_ptr<BranchModel> branch;
    if (kind.empty()) {
      branch = std::make_unique<BranchModel>("TBranch", field.name, field.name);
      leaf.class_name = leaf_class_of_letter(letter);
      leaf.title = field.name;
      leaf.len_type = value_size_of_letter(letter);
      leaf.is_unsigned = letter >= 'a' && letter <= 'z';
    } else {
      // is_single_value_leaf() turns down a branch of this class, as it is neither TBranch nor
      // TBranchElement.
      branch = std::make_unique<BranchModel>(kRefusedFieldClass, field.name, field.name);
      leaf.class_name = "TLeafElement";
      leaf.title = kind;
      leaf.element_type = field.type;
    }
    branch->add_leaf(std::move(leaf));
    tree.branches.push_back(std::move(branch));
  }
  return tree;
}

}  // namespace qel_root_subset
