#include "BranchExpression.h"

#include <muParser.h>
#ifdef QEL_MUPARSER_OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <functional>

namespace qel {

namespace {

// Split members are named with their class's scope ("Beam.GMAD::BeamBase.energy"),
// but ':' is also the ternary's. Each "::" is handed to muparser as two bytes
// of a name instead (the same length, so that columns stay those of the text).
constexpr char kScope = '\x01';

bool name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool name_char(char c) {
  return name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == kScope;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}
std::string muparser_text(const std::string& text) {
  return replaced(text, "::", {kScope, kScope});
}
std::string branch_of(const std::string& name) {
  return replaced(name, {kScope, kScope}, "::");
}

double logical_not(double value) {
  return value == 0 ? 1 : 0;
}
double absolute(double value) {
  return std::fabs(value);
}
double power(double base, double exponent) {
  return std::pow(base, exponent);
}
double remainder_of(double a, double b) {
  return std::fmod(a, b);
}
double arc_tangent(double y, double x) {
  return std::atan2(y, x);
}

// The spellings of TTree::Draw that muparser lacks: '!', fabs, pow, atan2 and
// '%'. The rest (&&, ||, ?:, abs, sqrt, log, exp, min, max, ^) it has, with the
// same meaning. Branch names may hold '.', as the members of a split object do.
void configure(mu::Parser& parser) {
  parser.DefineNameChars("0123456789_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\x01");
  // muparser's constants (_pi, _e) would silently stand for branches of those names.
  parser.ClearConst();
  parser.DefineInfixOprt("!", logical_not);
  parser.DefineFun("fabs", absolute);
  parser.DefineFun("pow", power);
  parser.DefineFun("atan2", arc_tangent);
  parser.DefineOprt("%", remainder_of, mu::prMUL_DIV, mu::oaLEFT, true);
}

// A name of the text and its column (from 1); numbers are skipped whole, so
// that the 'e' of 1e-3 is no name.
struct Word {
  std::string name;
  int column;
  bool called;  // followed by '(': a function
};

std::vector<Word> words_of(const std::string& text) {
  std::vector<Word> words;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && at + 1 < text.size() &&
         std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
      while (at < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.'))
        ++at;
      if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
      }
      continue;
    }
    if (!name_start(c)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && name_char(text[at])) ++at;
    std::size_t next = at;
    while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
    words.push_back({text.substr(start, at - start), static_cast<int>(start) + 1,
                     next < text.size() && text[next] == '('});
  }
  return words;
}

// muparser's own message without its "at position N" (the column is given apart).
std::string message_of(const mu::Parser::exception_type& e) {
  std::string message = e.GetMsg();
  for (const char* tail : {" found at position", " at position"}) {
    const auto at = message.find(tail);
    if (at != std::string::npos) {
      message.erase(at);
      break;
    }
  }
  if (!message.empty())
    message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
  return message;
}

// Values for the branches while the syntax is checked; never read after.
double* any_branch(const char*, void* storage) {
  auto& values = *static_cast<std::deque<double>*>(storage);
  values.push_back(1);
  return &values.back();
}

void check_assignment(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '=') continue;
    if (at + 1 < text.size() && text[at + 1] == '=') {
      ++at;
      continue;
    }
    if (at > 0 && std::string("=!<>").find(text[at - 1]) != std::string::npos) continue;
    throw ExpressionError(static_cast<int>(at) + 1, "'=' would assign; compare with '=='");
  }
}

// The column of the first ',' outside parentheses, or 0.
int top_level_comma(const std::string& text) {
  int depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')') --depth;
    if (text[at] == ',' && depth == 0) return static_cast<int>(at) + 1;
  }
  return 0;
}

// The operator of a comparison's text ("<", "<=", ...) and its length; 0 when
// `text` at `at` holds none.
enum class Compare { kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };
std::size_t comparison_at(const std::string& text, std::size_t at, Compare& compare) {
  const auto next_is = [&](char c) { return at + 1 < text.size() && text[at + 1] == c; };
  switch (text[at]) {
    case '<':
      compare = next_is('=') ? Compare::kLessEqual : Compare::kLess;
      return next_is('=') ? 2 : 1;
    case '>':
      compare = next_is('=') ? Compare::kGreaterEqual : Compare::kGreater;
      return next_is('=') ? 2 : 1;
    case '=':
      compare = Compare::kEqual;
      return next_is('=') ? 2 : 0;
    case '!':
      compare = Compare::kNotEqual;
      return next_is('=') ? 2 : 0;
    default:
      return 0;
  }
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// `text` without parentheses around the whole of it.
std::string unwrapped(std::string text) {
  for (text = trimmed(text); text.size() >= 2 && text.front() == '(' && text.back() == ')';) {
    int depth = 0;
    std::size_t closing = 0;
    for (std::size_t at = 0; at < text.size() && closing == 0; ++at) {
      depth += text[at] == '(' ? 1 : text[at] == ')' ? -1 : 0;
      if (depth == 0) closing = at;
    }
    if (closing != text.size() - 1) break;
    text = trimmed(text.substr(1, text.size() - 2));
  }
  return text;
}

// Whether `text` is one name, or one number with perhaps a sign.
bool is_name(const std::string& text) {
  return !text.empty() && name_start(text[0]) &&
         std::all_of(text.begin(), text.end(), [](char c) { return name_char(c); });
}
bool is_number(const std::string& text) {
  const auto digit = [&](std::size_t at) {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
  };
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  bool digits = false, point = false;
  for (; digit(at) || (at < text.size() && text[at] == '.' && !point); ++at) {
    digits = digits || digit(at);
    point = point || text[at] == '.';
  }
  if (!digits) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (!digit(at)) return false;
    while (digit(at)) ++at;
  }
  return at == text.size();
}

template <typename Op>
void compare_all(double* results, int count, const double* left, double left_value,
                 const double* right, double right_value, Op op) {
  if (left != nullptr && right == nullptr) {
    for (int i = 0; i < count; ++i) results[i] = op(left[i], right_value) ? 1 : 0;
  } else if (left == nullptr && right != nullptr) {
    for (int i = 0; i < count; ++i) results[i] = op(left_value, right[i]) ? 1 : 0;
  } else if (left != nullptr) {
    for (int i = 0; i < count; ++i) results[i] = op(left[i], right[i]) ? 1 : 0;
  } else {
    std::fill(results, results + count, op(left_value, right_value) ? 1 : 0);
  }
}

}  // namespace

// One comparison of two sides, each a column or, where the column is null, a
// number (as muparser reads it).
struct BulkExpression::Comparison {
  Compare compare;
  const double* left = nullptr;
  const double* right = nullptr;
  double left_value = 0, right_value = 0;

  // The comparison that `text` (in muparser's spelling) is, or null.
  static std::unique_ptr<Comparison> of(const std::string& text,
                                        const std::map<std::string, double*>& columns) {
    const std::string whole = unwrapped(text);
    for (std::size_t at = 0; at < whole.size(); ++at) {
      Compare compare{};
      const std::size_t length = comparison_at(whole, at, compare);
      if (length == 0) continue;
      auto comparison = std::make_unique<Comparison>();
      comparison->compare = compare;
      if (!side(trimmed(whole.substr(0, at)), columns, comparison->left, comparison->left_value) ||
          !side(trimmed(whole.substr(at + length)), columns, comparison->right,
                comparison->right_value))
        return nullptr;
      return comparison;
    }
    return nullptr;
  }

  static bool side(const std::string& text, const std::map<std::string, double*>& columns,
                   const double*& column, double& value) {
    if (is_name(text)) {
      const auto found = columns.find(branch_of(text));
      column = found == columns.end() ? nullptr : found->second;
      return column != nullptr;
    }
    if (!is_number(text)) return false;
    // The number's value as muparser reads it in the whole expression.
    mu::Parser number;
    configure(number);
    number.SetExpr(text);
    value = number.Eval();
    return true;
  }

  void Evaluate(double* results, int count) const {
    switch (compare) {
      case Compare::kLess:
        return compare_all(results, count, left, left_value, right, right_value, std::less<>());
      case Compare::kLessEqual:
        return compare_all(results, count, left, left_value, right, right_value,
                           std::less_equal<>());
      case Compare::kGreater:
        return compare_all(results, count, left, left_value, right, right_value, std::greater<>());
      case Compare::kGreaterEqual:
        return compare_all(results, count, left, left_value, right, right_value,
                           std::greater_equal<>());
      case Compare::kEqual:
        return compare_all(results, count, left, left_value, right, right_value, std::equal_to<>());
      case Compare::kNotEqual:
        return compare_all(results, count, left, left_value, right, right_value,
                           std::not_equal_to<>());
    }
  }
};

namespace {}  // namespace

bool is_branch_name(const std::string& text) {
  if (text.empty() || !name_start(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return name_char(c) || c == ':'; }) &&
         text.find(kScope) == std::string::npos;
}

std::vector<ExpressionBranch> expression_branches(const std::string& written) {
  const std::string text = muparser_text(written);
  if (text.find_first_not_of(" \t") == std::string::npos) throw ExpressionError(1, "is empty");
  check_assignment(text);
  mu::Parser parser;
  configure(parser);
  const auto words = words_of(text);
  const auto& functions = parser.GetFunDef();
  for (const auto& word : words)
    if (word.called && functions.find(word.name) == functions.end())
      throw ExpressionError(word.column, "unknown function '" + branch_of(word.name) + "'");
  std::deque<double> storage;
  parser.SetVarFactory(any_branch, &storage);
  try {
    parser.SetExpr(text);
    parser.Eval();
  } catch (const mu::Parser::exception_type& e) {
    const int column = std::clamp(e.GetPos() + 1, 1, static_cast<int>(text.size()) + 1);
    throw ExpressionError(column, branch_of(message_of(e)));
  }
  if (parser.GetNumResults() != 1)
    throw ExpressionError(std::max(top_level_comma(text), 1),
                          "',' between two expressions; one value is expected");
  std::vector<ExpressionBranch> branches;
  const auto& used = parser.GetUsedVar();
  for (const auto& word : words) {
    if (used.find(word.name) == used.end()) continue;
    const bool seen = std::any_of(branches.begin(), branches.end(),
                                  [&](const ExpressionBranch& b) { return b.name == word.name; });
    if (!seen) branches.push_back({word.name, word.column});
  }
  for (auto& branch : branches) branch.name = branch_of(branch.name);
  return branches;
}

BulkExpression::BulkExpression(const std::string& text,
                               const std::map<std::string, double*>& columns)
    : parser_(std::make_unique<mu::Parser>()) {
  configure(*parser_);
  for (const auto& branch : expression_branches(text))
    parser_->DefineVar(muparser_text(branch.name), columns.at(branch.name));
  parser_->SetExpr(muparser_text(text));
  comparison_ = Comparison::of(muparser_text(text), columns);
}

BulkExpression::~BulkExpression() = default;

void BulkExpression::Evaluate(double* results, int count) {
#ifdef QEL_MUPARSER_OPENMP
  // muparser asks OpenMP how many threads it may take; one: starting threads
  // for a few thousand entries costs more than they save, and a run on a batch
  // farm is given one core.
  omp_set_num_threads(1);
#endif
  if (count <= 0) return;
  if (comparison_ != nullptr) return comparison_->Evaluate(results, count);
  parser_->Eval(results, count);
}

double BulkExpression::EvaluateFirst() {
  return parser_->Eval();
}

}  // namespace qel
