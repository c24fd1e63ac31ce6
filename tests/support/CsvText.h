#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// The fields of one line of CSV as the programs write it (no quoting): a
// trailing comma gives an empty last field, an empty line one empty field.
std::vector<std::string> csv_fields(const std::string& line);

// The fields of each line of `text`.
std::vector<std::vector<std::string>> csv_rows(const std::string& text);

// The header of qelefficiency's results files (without the optional columns).
inline constexpr const char kResultsHeader[] =
    "name,flange,bin_low,bin_high,total,passed,efficiency,error_low,error_high";

// `text` split into lines, without their ends (a last line without one too).
std::vector<std::string> lines_of(const std::string& text);
// `lines`, each ended by '\n'.
std::string joined(const std::vector<std::string>& lines);
// `text` with field `field` (from 0) of line `line` (from 1) set to `value`.
std::string with_field(const std::string& text, std::size_t line, std::size_t field,
                       const std::string& value);
// Lines `first` to `last` (from 1, inclusive) of `text`.
std::string line_range(const std::string& text, std::size_t first, std::size_t last);
// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);
// Results text with every row's last two fields, x_mean and x_mean_passed,
// emptied: what results merged without exact sums of x hold.
std::string without_means(const std::string& csv);

}  // namespace testing_support
