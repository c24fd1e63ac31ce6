#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace mu {
class Parser;
}

namespace qel {

// Whether a definition's field names one branch rather than an expression:
// letters, digits, '_' and '.', not starting with a digit. Such a field is read
// as that branch at its own type, as it always was.
bool is_branch_name(const std::string& text);

// What is wrong with an expression, at `column` (from 1) of its text.
struct ExpressionError : std::runtime_error {
  ExpressionError(int at, const std::string& what) : std::runtime_error(what), column(at) {}
  int column;
};

// A branch an expression reads, with the column where it first appears.
struct ExpressionBranch {
  std::string name;
  int column = 0;
};

// Checks the syntax of `text` (arithmetic, comparisons, &&, ||, !, the ternary
// ?:, abs, fabs, sqrt, log, exp, pow, min, max, numbers) and returns the branches
// it reads, in order of first appearance. Throws ExpressionError.
std::vector<ExpressionBranch> expression_branches(const std::string& text);

// An expression evaluated over a block of entries at a time: each branch it
// reads is a column of doubles, one per entry of the block, that the caller
// fills before calling Evaluate.
class BulkExpression {
 public:
  // `columns` gives the column of every branch the expression reads.
  BulkExpression(const std::string& text, const std::map<std::string, double*>& columns);
  ~BulkExpression();
  BulkExpression(const BulkExpression&) = delete;
  BulkExpression& operator=(const BulkExpression&) = delete;

  // results[i] = the expression's value over entry i of the columns, i < count.
  void Evaluate(double* results, int count);
  // Whether the expression is one comparison of two operands, each a branch or
  // a number ("Energy > 100", "FullEnergy != 0"): such an expression, the most
  // common selection and passed test, is evaluated here without muparser, to
  // the same values.
  bool IsComparison() const { return comparison_ != nullptr; }
  // The value over the first entry of the columns alone: far cheaper than
  // Evaluate for one entry, which sets up a whole block.
  double EvaluateFirst();

 private:
  struct Comparison;
  std::unique_ptr<mu::Parser> parser_;
  std::unique_ptr<Comparison> comparison_;
};

}  // namespace qel
