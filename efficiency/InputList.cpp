#include "InputList.h"

#include <TBranch.h>
#include <TChain.h>
#include <TFile.h>
#include <TObjArray.h>
#include <TTree.h>

#include <algorithm>
#include <new>
#include <ostream>
#include <sstream>

#include "BranchKind.h"
#include "Errors.h"
#include "FileContents.h"
#include "InputFiles.h"

namespace {

struct BranchLine {
  std::size_t depth;
  std::string name;
};

void collect(TObjArray* branches, std::size_t depth, std::vector<BranchLine>& lines) {
  if (branches == nullptr) return;
  for (Int_t i = 0; i < branches->GetEntries(); ++i) {
    auto* branch = static_cast<TBranch*>(branches->At(i));
    lines.push_back({depth, branch->GetName()});
    collect(branch->GetListOfBranches(), depth + 1, lines);
  }
}

// What the run makes of the branch: its type, or why it cannot read it
// ("variable-length array of Float_t: not readable").
std::string description(TTree& tree, const std::string& name) {
  const qel::LeafFacts facts = qel::leaf_facts(tree, name);
  const qel::BranchKind kind = qel::branch_kind(facts);
  if (kind.type) return qel::type_name(*kind.type);
  if (!facts.found) return "not found by its name: not readable";
  std::string what = kind.what;
  for (const char* article : {"a ", "an "})
    if (what.rfind(article, 0) == 0) what.erase(0, std::char_traits<char>::length(article));
  // A string's leaf answers Char_t, which says nothing more.
  if (!facts.type_name.empty() && !facts.is_string &&
      what.find(facts.type_name) == std::string::npos)
    what += " of " + facts.type_name;
  if (facts.branch_class != "TBranch" && facts.branch_class != "ROOT::RFieldBase")
    what += " (" + facts.branch_class + ")";
  return what + ": not readable";
}

void list_tree(TTree& tree, const std::string& path, std::ostream& out, const char* what = "tree") {
  const Long64_t entries = tree.GetEntries();
  out << "  " << what << " " << path << "  (" << entries << (entries == 1 ? " entry)" : " entries)")
      << "\n";
  std::vector<BranchLine> lines;
  collect(tree.GetListOfBranches(), 0, lines);
  std::size_t width = 0;
  for (const auto& line : lines) width = std::max(width, 2 * line.depth + line.name.size());
  for (const auto& line : lines) {
    const std::string shown = std::string(2 * line.depth, ' ') + line.name;
    out << "    " << shown << std::string(width - shown.size() + 2, ' ')
        << description(tree, line.name) << "\n";
  }
}

void list_root_file(const std::string& path, std::ostream& out) {
  const auto file = qel::open_root_file(path);
  const auto objects = qel::stored_objects(*file);
  out << path << "\n";
  if (objects.empty()) out << "  no objects\n";
  for (const auto& object : objects) {
    if (!object.is_tree()) {
      out << "  " << object.class_name << " " << object.path << ": not a tree, not readable\n";
      continue;
    }
    auto* tree = file->Get<TTree>(object.path.c_str());
    // A reader that does not read RNTuples gives none.
    if (tree == nullptr && object.is_rntuple()) {
      out << "  " << object.class_name << " " << object.path << ": not a tree, not readable\n";
      continue;
    }
    if (tree == nullptr)
      throw qel::Error(path + ": tree '" + object.path + "' cannot be read; check the file");
    list_tree(*tree, object.path, out, object.is_rntuple() ? "RNTuple" : "tree");
  }
}

// A file that is no ROOT file holds one tree at most, found as a run finds it
// by the chain's name: a text tree answers to any, a CSV ntuple to its own.
void list_other_file(const std::string& path, const std::string& tree, std::ostream& out) {
  const auto chain = qel::connect_input_file(path, tree);
  out << path << "  (not a ROOT file: its one tree, as -T asks for it)\n";
  list_tree(*chain, tree, out);
}

}  // namespace

int list_input_files(const std::vector<std::string>& files, const std::string& tree,
                     std::ostream& out, std::ostream& errors) {
  int status = 0;
  const auto fail = [&](const std::exception& error) {
    out << std::flush;
    errors << "qelefficiency: " << error.what() << std::endl;
    status = 1;
  };
  std::vector<std::string> paths;
  for (const auto& name : files) {
    try {
      const auto found = qel::expand_input_files({name});
      paths.insert(paths.end(), found.begin(), found.end());
    } catch (const std::exception& error) {
      fail(error);  // a pattern that matches nothing
    }
  }
  for (const auto& path : paths) {
    // Each file's lines are printed once all of them are known: a file that
    // fails part way shows nothing but its error.
    std::ostringstream listing;
    try {
      qel::check_input_file(path);
      if (qel::starts_as_root_file(path)) {
        list_root_file(path, listing);
      } else {
        list_other_file(path, tree, listing);
      }
    } catch (const std::bad_alloc&) {
      throw;  // said as for a run: out of memory
    } catch (const std::exception& error) {
      fail(error);
      continue;
    }
    out << listing.str() << std::flush;
  }
  return status;
}
