/*
 * Turns the text of a thread setting into a count by checking and comparing it as a string,
 * converting it to an integer only once it is known to be small.
 */
#include "qel_root_subset/ThreadSetting.h"

#include <algorithm>

namespace qel_root_subset {

unsigned parse_thread_setting(const std::string& text, std::string& note) {
  // An empty note on return means the number was taken as written.
  note.clear();
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  const bool zero = digits && text.find_first_not_of('0') == std::string::npos;
  if (!digits || zero) {
    std::string shown = text.size() <= 40 ? text : text.substr(0, 40) + "...";
    throw ThreadSettingError("QEL_THREADS='" + shown +
                             "' is not a positive whole number of threads; set it to a number "
                             "from 1 to " +
                             std::to_string(kMostThreads) + ", or unset it to use every processor");
  }
  // Compared by length first: the text may hold more digits than any integer.
  const std::string significant = text.substr(text.find_first_not_of('0'));
  const std::string most = std::to_string(kMostThreads);
  // With leading zeros gone, equal-length digit strings sort as their numbers do: "0300" becomes
  // "300", which is above "256", while "99" is shorter and passes.
  if (significant.size() > most.size() ||
      (significant.size() == most.size() && significant > most)) {
    note = "QEL_THREADS=" +
           (significant.size() <= 20 ? significant : significant.substr(0, 20) + "...") +
           " is more than the " + most + " threads the reader starts at most; reading with " + most;
    return kMostThreads;
  }
  // At most three digits remain here, so stoul can neither throw nor overflow.
  return static_cast<unsigned>(std::stoul(significant));
}

}  // namespace qel_root_subset
