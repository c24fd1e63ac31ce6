#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The fields of one line of CSV as the programs write it (no quoting): a
// trailing comma gives an empty last field, an empty line one empty field.
std::vector<std::string> csv_fields(const std::string& line);

// The fields of each line of `text`.
std::vector<std::vector<std::string>> csv_rows(const std::string& text);

}  // namespace testing_support
