#include "qel_root_subset/RNTupleTree.h"

#include "TBranch.h"
#include "TLeaf.h"
#include "TTree.h"
#include "qel_root_subset/LeafTypes.h"
#include "root-io/rntuple/FlatFields.h"

namespace qel_root_subset {

using rntuple::Descriptor;
using rntuple::Field;

std::unique_ptr<TTree> rntuple_tree(const Descriptor& d) {
  auto tree = std::make_unique<TTree>(d.name, "", static_cast<Long64_t>(d.entries));
  for (std::uint32_t id = 0; id < d.fields.size(); ++id) {
    const Field& field = d.fields[id];
    if (field.parent != id) continue;
    char letter = 0;
    const std::string kind = rntuple::field_kind(d, id, letter);
    TLeaf::Description leaf;
    leaf.name = field.name;
    std::unique_ptr<TBranch> branch;
    if (kind.empty()) {
      branch = std::make_unique<TBranch>("TBranch", field.name, field.name);
      leaf.class_name = leaf_class_of_letter(letter);
      leaf.title = field.name;
      leaf.len_type = value_size_of_letter(letter);
      leaf.is_unsigned = letter >= 'a' && letter <= 'z';
    } else {
      branch = std::make_unique<TBranch>(kRefusedFieldClass, field.name, field.name);
      leaf.class_name = "TLeafElement";
      leaf.title = kind;
      leaf.element_type = field.type;
    }
    branch->AddLeaf(std::move(leaf));
    tree->AddBranch(std::move(branch));
  }
  return tree;
}

}  // namespace qel_root_subset
