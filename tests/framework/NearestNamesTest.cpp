// The names offered for a tree or branch that is not found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NearestNames.h"

namespace {

using Names = std::vector<std::string>;

// Three names or fewer are listed whole here, while eight are cut down to the close ones.
TEST(NearestNames, FewNamesAreAllGivenNearestFirstManyOnlyTheCloseOnes) {
  struct Case {
    const char* what;
    std::string wanted;
    Names names;
    Names expected;
  };
  const Names eight = {"NJet",  "Jet_Px", "Jet_Py", "Jet_E",
                       "NMuon", "Muon_E", "MET_px", "EventWeight"};
  // Names are compared with case folded first, and exact case only breaks ties: for "ab", both
  // "Ab" and "AB" are at distance 0, and "Ab" wins with one letter of different case against two.
  // For "Jet_Pz", Jet_Px and Jet_Py are one edit away, Jet_E and MET_px two. "weight" is far from
  // "EventWeight" in edits but is contained in it.
  const Case cases[] = {
      {"only case differs, few names",
       "hitstrips",
       {"GeneratedTracks", "HitStrips"},
       {"HitStrips", "GeneratedTracks"}},
      {"case before edits", "energy", {"Enrgy", "Energy", "Theta"}, {"Energy", "Enrgy", "Theta"}},
      {"same folded distance: exact case first", "ab", {"AB", "Ab", "ab2"}, {"Ab", "AB", "ab2"}},
      {"few names far away still listed", "x", {"Energy", "Flange"}, {"Energy", "Flange"}},
      {"many names: a typo", "Jet_Pz", eight, {"Jet_Px", "Jet_Py", "Jet_E", "MET_px"}},
      {"many names: held inside", "weight", eight, {"EventWeight"}},
      {"many names: none close", "Calorimeter", eight, {}},
      {"no names", "x", {}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qel::nearest_names(c.wanted, c.names), c.expected) << c.what;
}

TEST(NearestNames, CloseNamesAreOnlyThoseThatMayBeATypoEvenAmongFew) {
  // Unlike nearest_names(), a short list is not given whole: "X" and "P" are left out, and the
  // result may be empty.
  EXPECT_EQ(qel::close_names("Flange", {"X", "P", "flange", "Flanges"}),
            (Names{"flange", "Flanges"}));
  EXPECT_EQ(qel::close_names("Flange", {"X", "P"}), Names{});
}

TEST(NearestNames, AtMostFiveOfManyCloseNames) {
  const Names names = {"a1", "a2", "a3", "a4", "a5", "a6", "a7"};
  // All seven are one edit away; equal distances keep the given order, so a6 and a7 are cut.
  EXPECT_EQ(qel::nearest_names("a", names), (Names{"a1", "a2", "a3", "a4", "a5"}));
}

TEST(NearestNames, HintSaysWhatTheHolderHolds) {
  struct Case {
    std::string wanted;
    Names names;
    std::string expected;
  };
  // Seven names are too many to list whole, and so are the six trees below; the hint then gives
  // the count and the command that shows them.
  const Names seven = {"Energy", "Theta", "Phi", "FullEnergy", "Flange", "Time", "Detector"};
  const Case cases[] = {
      {"hitstrips", {"HitStrips", "GeneratedTracks"}, "it holds 'HitStrips', 'GeneratedTracks'"},
      {"x", {}, "it holds no branch"},
      {"Calorimeter", seven,
       "it holds 7 branches, none close to 'Calorimeter' (qelefficiency --list shows them)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qel::nearest_names_hint("it", "branch", c.wanted, c.names), c.expected) << c.wanted;
  EXPECT_EQ(qel::nearest_names_hint("it", "tree", "Calorimeter",
                                    {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"}),
            "it holds 6 trees, none close to 'Calorimeter' (qelefficiency --list shows them)");
}

}  // namespace
