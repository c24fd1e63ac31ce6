/*
 * Finds which existing names a mistyped one may have meant, by edit distance, and words them for
 * an error message. ranked() orders the names and marks the close ones; close_names() keeps only
 * those, while nearest_names() gives a short list whole. nearest_names_hint() builds the sentence
 * on top of them.
 */
#include "NearestNames.h"

#include <algorithm>
#include <cctype>

#include "CommandLineAnswers.h"

namespace qel {

namespace {

constexpr std::size_t kMost = 5;

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower() is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Candidate {
  std::string name;
  std::size_t folded;  // edits apart, case set aside
  std::size_t exact;   // edits apart, case counted
  bool contains;       // one holds the other, case set aside
};

// `names` nearest first, each with whether it is close to `wanted`.
std::vector<std::pair<std::string, bool>> ranked(const std::string& wanted,
                                                 const std::vector<std::string>& names) {
  const std::string folded_wanted = lower(wanted);
  std::vector<Candidate> candidates;
  for (const auto& name : names) {
    const std::string folded = lower(name);
    candidates.push_back({name, command_line::edit_distance(folded_wanted, folded),
                          command_line::edit_distance(wanted, name),
                          folded.find(folded_wanted) != std::string::npos ||
                              folded_wanted.find(folded) != std::string::npos});
  }
  // Distance without case decides first, so "hitstrips" puts "HitStrips" at 0 edits; distance with
  // case breaks ties, and names equal in both keep their given order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.folded != b.folded) return a.folded < b.folded;
                     return a.exact < b.exact;
                   });
  // Close means a typo, not another word: about a third of the name may differ.
  const std::size_t allowed = std::max<std::size_t>(2, wanted.size() / 3);
  // The limit grows with the name: 6 letters allow 2 edits, 12 allow 4. Containment has no limit:
  // "Hit" is close to "HitStrips" though 6 edits away, but it is still ranked by that distance.
  std::vector<std::pair<std::string, bool>> order;
  for (const auto& candidate : candidates)
    order.emplace_back(candidate.name, candidate.folded <= allowed || candidate.contains);
  return order;
}

}  // namespace

std::vector<std::string> close_names(const std::string& wanted,
                                     const std::vector<std::string>& names) {
  std::vector<std::string> chosen;
  for (const auto& [name, close] : ranked(wanted, names))
    if (close && chosen.size() < kMost) chosen.push_back(name);
  return chosen;
}

std::vector<std::string> nearest_names(const std::string& wanted,
                                       const std::vector<std::string>& names) {
  // Up to five names are all returned, close or not, since showing them costs little; from six on,
  // only close ones are.
  if (names.size() > kMost) return close_names(wanted, names);
  std::vector<std::string> all;
  for (const auto& ranked_name : ranked(wanted, names)) all.push_back(ranked_name.first);
  return all;
}

std::string quoted_names(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "'" : ", '") + name + "'";
  return text;
}

std::string nearest_names_hint(const std::string& holder, const std::string& what,
                               const std::string& wanted, const std::vector<std::string>& names) {
  if (names.empty()) return holder + " holds no " + what;
  const auto nearest = nearest_names(wanted, names);
  // An empty result means more than five names, none of them close, so the count below is at least
  // 6 and its plural is right.
  if (!nearest.empty()) return holder + " holds " + quoted_names(nearest);
  // "branch" becomes "branches", "tree" becomes "trees".
  const bool es = what.size() >= 2 && what.compare(what.size() - 2, 2, "ch") == 0;
  return holder + " holds " + std::to_string(names.size()) + " " + what + (es ? "es" : "s") +
         ", none close to '" + wanted + "' (qelefficiency --list shows them)";
}

}  // namespace qel
