#include "CommandLineAnswers.h"

#include <algorithm>
#include <cstdlib>

namespace command_line {

namespace {

// A word that is a number (a negative --limit, say) is a value, not an option.
bool is_number(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end == word.c_str() + word.size();
}

// The option a word names ("--input" of "--input=run.txt"), or "" for a value.
std::string option_of(const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word == "--" || is_number(word)) return "";
  if (word[1] == '-') return word.substr(0, word.find('='));
  return word.substr(0, 2);
}

// The nearest long option of `app` to `unknown`, or "" when none is close.
std::string nearest_option(const CLI::App& app, const std::string& unknown) {
  std::string best;
  std::size_t best_distance = std::string::npos;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      const std::string candidate = "--" + name;
      const std::size_t distance = edit_distance(unknown, candidate);
      if (distance < best_distance) {
        best_distance = distance;
        best = candidate;
      }
    }
  }
  // Close means a typo, not another word: about a third of the name may differ.
  const std::size_t allowed = std::max<std::size_t>(2, unknown.size() / 3);
  return best_distance <= allowed ? best : "";
}

}  // namespace

std::vector<std::string> words_of(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc && argv != nullptr; ++i) words.emplace_back(argv[i]);
  return words;
}

Request early_request(const std::vector<std::string>& args) {
  for (const auto& word : args) {
    if (word == "--") break;  // what follows is values only
    if (word == "-h" || word == "--help") return Request::kHelp;
    if (word == "--version") return Request::kVersion;
  }
  return Request::kRun;
}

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

std::string describe_error(const CLI::App& app, const CLI::ParseError& error,
                           const std::vector<std::string>& args) {
  for (const auto& word : args) {
    if (word == "--") break;
    const std::string option = option_of(word);
    if (option.empty() || app.get_option_no_throw(option) != nullptr) continue;
    const std::string nearest = option.rfind("--", 0) == 0 ? nearest_option(app, option) : "";
    return "unknown option '" + option + "'" +
           (nearest.empty() ? "" : "; did you mean '" + nearest + "'?");
  }
  return error.what();
}

}  // namespace command_line
