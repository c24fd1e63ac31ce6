/*
 * Turns each request into leaf facts, then a kind, and judges that kind by the request's role. A
 * refusal throws at the first bad branch, while an unusable optional integer is noted as text and
 * the loop goes on. Accepted types go to a map kept across calls, so a later file is compared with
 * what earlier ones recorded, and the order of the files decides which one a conflict message
 * cites.
 */
#include "BranchCheck.h"

#include <TTree.h>

#include "BranchKind.h"
#include "Errors.h"
#include "FileContents.h"
#include "NearestNames.h"

namespace qel {

namespace {

// Why a branch cannot serve in its role, to follow "branch 'x' ... is <what>".
std::string refusal(BranchRole role, const BranchKind& kind, TTree& tree,
                    const std::string& branch) {
  if (kind.what == "missing")
    return kind.what + "; " + nearest_names_hint("the tree", "branch", branch, branch_names(tree));
  // The text already lists the candidates, so a remark about the role would not help.
  if (kind.ambiguous) return kind.what;
  if (role == BranchRole::kBinned) return kind.what + "; only one value per entry can be binned";
  if (role == BranchRole::kInExpression)
    return kind.what + "; an expression reads one value per entry";
  if (role == BranchRole::kWeight) return kind.what + "; a weight is one number per entry";
  // Reached for kPassed alone: the roles above are refused just for having no type. A typed kind
  // has an empty `what`, so the type's name stands in, as in "Float_t; a passed branch must
  // be...".
  if (kind.type) {
    return std::string(type_name(*kind.type)) +
           "; a passed branch must be of an integer type or Bool_t";
  }
  return kind.what + "; only one value per entry can be counted as passed";
}

}  // namespace

BranchTypeCheck::BranchTypeCheck(std::vector<BranchRequest> requests)
    : requests_(std::move(requests)) {}

void BranchTypeCheck::CheckFile(TTree& tree, const std::string& path) {
  const std::string tree_name = tree.GetName();
  for (const auto& request : requests_) {
    const BranchKind kind = branch_kind(leaf_facts(tree, request.branch));
    const std::string where = path + ": tree '" + tree_name + "': branch '" + request.branch +
                              "' (asked for by " + request.asked_by + ") is ";
    switch (request.role) {
      case BranchRole::kBinned:
        if (!kind.type) throw Error(where + refusal(request.role, kind, tree, request.branch));
        break;
      case BranchRole::kInExpression:
      case BranchRole::kWeight:
        if (!kind.type) throw Error(where + refusal(request.role, kind, tree, request.branch));
        break;
      case BranchRole::kPassed:
        // The null test must come first, since the rest dereferences the type.
        if (!kind.type || !(is_integer(*kind.type) || *kind.type == NumericType::kBool))
          throw Error(where + refusal(request.role, kind, tree, request.branch));
        break;
      case BranchRole::kOptionalInteger:
        if (!kind.type || !is_integer(*kind.type)) {
          std::string missing =
              path + ": tree '" + tree_name + "' has no integer branch '" + request.branch + "'";
          if (kind.what != "missing")
            missing +=
                std::string(" (it is ") + (kind.type ? type_name(*kind.type) : kind.what) + ")";
          // Only a name that may be a typo of it: a tree without it is common.
          const auto close = close_names(request.branch, branch_names(tree));
          if (kind.what == "missing" && !close.empty())
            missing += " (it holds " + quoted_names(close) + ")";
          optional_missing_.push_back(std::move(missing));
          // Skips Record, which needs a type and would enter one that is no integer. A branch that
          // is an integer in one file and Float_t in the next is thus noted here, not thrown as a
          // type conflict.
          continue;
        }
        break;
    }
    Record(request, *kind.type, where, path);
  }
}

void BranchTypeCheck::Record(const BranchRequest& request, NumericType type,
                             const std::string& where, const std::string& path) {
  // emplace leaves an existing entry alone, so `known` holds the earlier type when `fresh` is
  // false. A branch requested in two roles comes here twice per file and passes, its type being
  // the same.
  const auto [known, fresh] = types_.emplace(request.branch, type);
  if (fresh) {
    // Filled together with types_, so the at() below finds an entry.
    first_file_.emplace(request.branch, path);
    return;
  }
  if (known->second != type)
    throw Error(where + type_name(type) + ", but " + type_name(known->second) + " in " +
                first_file_.at(request.branch) +
                "; a branch must have one type in every file of the chain");
}

}  // namespace qel
