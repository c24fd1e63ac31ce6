#include "BranchCheck.h"

#include <TObjArray.h>
#include <TTree.h>

#include <algorithm>

#include "BranchKind.h"
#include "Errors.h"
#include "FileContents.h"
#include "NearestNames.h"

namespace qel {

namespace {

// The edits that turn `a` into `b`.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "; the nearest branch is 'EDep'" when the tree has a branch close to `name`.
std::string nearest_branch(TTree& tree, const std::string& name) {
  std::string nearest;
  std::size_t best = std::max<std::size_t>(2, name.size() / 3) + 1;
  TObjArray* branches = tree.GetListOfBranches();
  for (Int_t i = 0; branches != nullptr && i < branches->GetEntries(); ++i) {
    const std::string candidate = branches->At(i)->GetName();
    const std::size_t distance = edit_distance(name, candidate);
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest.empty() ? "" : "; the nearest branch is '" + nearest + "'";
}

// Why a branch cannot serve in its role, to follow "branch 'x' ... is <what>".
std::string refusal(BranchRole role, const BranchKind& kind, TTree& tree,
                    const std::string& branch) {
  if (kind.what == "missing")
    return kind.what + "; " + nearest_names_hint("the tree", "branch", branch, branch_names(tree));
  if (kind.ambiguous) return kind.what;
  if (role == BranchRole::kBinned) return kind.what + "; only one value per entry can be binned";
  if (role == BranchRole::kInExpression)
    return kind.what + "; an expression reads one value per entry";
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
        if (!kind.type)
          throw Error(where + refusal(request.role, kind) +
                      (kind.what == "missing" ? nearest_branch(tree, request.branch) : ""));
        break;
      case BranchRole::kPassed:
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
          continue;
        }
        break;
    }
    Record(request, *kind.type, where, path);
  }
}

void BranchTypeCheck::Record(const BranchRequest& request, NumericType type,
                             const std::string& where, const std::string& path) {
  const auto [known, fresh] = types_.emplace(request.branch, type);
  if (fresh) {
    first_file_.emplace(request.branch, path);
    return;
  }
  if (known->second != type)
    throw Error(where + type_name(type) + ", but " + type_name(known->second) + " in " +
                first_file_.at(request.branch) +
                "; a branch must have one type in every file of the chain");
}

}  // namespace qel
