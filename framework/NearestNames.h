#pragma once

#include <string>
#include <vector>

namespace qel {

// The names among `names` that `wanted` (a name that was not found) may have
// meant, nearest first: all of them when there are few (five or fewer), else
// those that are close (the same but for case, a few edits away, or one
// holding the other), at most five; none when no name is close.
std::vector<std::string> nearest_names(const std::string& wanted,
                                       const std::vector<std::string>& names);

// The names among `names` that are close to `wanted`, as nearest_names() has
// them among many: nearest first, at most five; none when no name is close.
std::vector<std::string> close_names(const std::string& wanted,
                                     const std::vector<std::string>& names);

// "'HitStrips', 'GeneratedTracks'".
std::string quoted_names(const std::vector<std::string>& names);

// What to add to a message about the `what` (a "tree", a "branch") `wanted`
// that `holder` ("it", "the tree") does not hold, whose names are `names`:
// "it holds 'HitStrips', 'GeneratedTracks'", or, among many names none of
// which is close, "it holds 12 trees, none close to 'x' (qelefficiency --list
// shows them)"; "it holds no tree" when `names` is empty.
std::string nearest_names_hint(const std::string& holder, const std::string& what,
                               const std::string& wanted, const std::vector<std::string>& names);

}  // namespace qel
