#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace qel_root_subset {

// The most worker threads the readers start: more only cost memory (a stack
// each) without reading any faster.
constexpr unsigned kMostThreads = 256;

// A QEL_THREADS value that is not a positive whole number.
class ThreadSettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The threads asked for by the text of QEL_THREADS: digits only, at least 1;
// a larger number than kMostThreads gives kMostThreads, with `note` saying so.
// Throws ThreadSettingError for any other text (0, -1, abc, 1e3, " 4", "").
unsigned parse_thread_setting(const std::string& text, std::string& note);

}  // namespace qel_root_subset
