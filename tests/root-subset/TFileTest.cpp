// The subset's TFile, TDirectory and TKey on a real file of the corpus, read in
// place: trees in subdirectories, other objects, and what is no ROOT file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RealFiles.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "TempDir.h"

namespace {

const char* const kTwoDirectories = "uproot-issue-513";

TEST(TFile, GivesTheKeysSubdirectoriesAndTreesOfARealFile) {
  SKIP_WITHOUT_ROOT_CORPUS();
  const std::filesystem::path corpus = testing_support::root_corpus();
  std::ifstream in(corpus / "expected" / (std::string(kTwoDirectories) + ".json"));
  const nlohmann::json expected = nlohmann::json::parse(in);
  const std::string path = (corpus / (std::string(kTwoDirectories) + ".root")).string();
  const std::unique_ptr<TFile> file(TFile::Open(path.c_str()));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->InheritsFrom("TDirectory"));

  // Each tree by its path, the same object from its directory, with the
  // entries the independent reader counted.
  for (const auto& tree : expected.at("trees")) {
    const std::string tree_path = tree.at("path").get<std::string>();
    TTree* by_path = file->Get<TTree>(tree_path.c_str());
    ASSERT_NE(by_path, nullptr) << tree_path;
    EXPECT_EQ(by_path->GetEntries(), tree.at("entries").get<long long>()) << tree_path;
    const auto slash = tree_path.rfind('/');
    TDirectory* directory = file->GetDirectory(tree_path.substr(0, slash).c_str());
    ASSERT_NE(directory, nullptr) << tree_path;
    EXPECT_EQ(directory->Get<TTree>(tree_path.substr(slash + 1).c_str()), by_path);
    // The directory's keys name the tree, of its class.
    bool listed = false;
    TIter next(directory->GetListOfKeys());
    while (TObject* object = next()) {
      const auto* key = static_cast<TKey*>(object);
      listed |= tree_path.substr(slash + 1) == key->GetName() &&
                std::string(key->GetClassName()) == "TTree";
    }
    EXPECT_TRUE(listed) << tree_path;
  }
  // The top directory lists its subdirectories as directories (older ROOT
  // versions name their class TDirectory).
  int directories = 0;
  TIter next(file->GetListOfKeys());
  while (TObject* object = next()) {
    const std::string class_name = static_cast<TKey*>(object)->GetClassName();
    directories += class_name == "TDirectory" || class_name == "TDirectoryFile";
  }
  EXPECT_EQ(directories, 3);  // TrkAnaNeg, TrkAnaPos, genCountLogger

  // What is not there, or not a tree, or not a directory, gives nullptr.
  EXPECT_EQ(file->Get<TTree>("trkana"), nullptr);
  EXPECT_EQ(file->Get<TTree>("TrkAnaNeg/tht"), nullptr);  // a TProfile
  EXPECT_EQ(file->GetDirectory("TrkAnaNeg/trkana"), nullptr);
  EXPECT_EQ(file->GetDirectory("nowhere"), nullptr);
}

TEST(TFile, OpensNothingThatIsNoRootFile) {
  testing_support::TempDir dir;
  const auto text = dir.write("tree.txt", "Energy/D\n1\n");
  EXPECT_EQ(TFile::Open(text.string().c_str()), nullptr);
  EXPECT_EQ(TFile::Open((dir.path() / "missing.root").string().c_str()), nullptr);
}

}  // namespace
