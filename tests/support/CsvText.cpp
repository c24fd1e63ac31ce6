/*
 * Splits CSV and plain text into fields and lines, edits them and puts them back together for
 * tests. The editing helpers cut text up with lines_of or csv_fields and write '\n' after each
 * line, so edited text ends with a newline even if the input did not.
 */
#include "CsvText.h"

#include <sstream>

namespace testing_support {

std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> fields;
  // getline reports no empty field after a final separator, so the added comma keeps it: "a,"
  // becomes "a,," and gives "a" and "".
  std::istringstream in(line + ",");
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(csv_fields(line));
  return rows;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string with_field(const std::string& text, std::size_t line, std::size_t field,
                       const std::string& value) {
  auto lines = lines_of(text);
  std::vector<std::string> fields = csv_fields(lines.at(line - 1));
  fields.at(field) = value;
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? "," : "") + fields[i];
  lines[line - 1] = out;
  return joined(lines);
}

std::string line_range(const std::string& text, std::size_t first, std::size_t last) {
  const auto lines = lines_of(text);
  return joined(std::vector<std::string>(lines.begin() + static_cast<long>(first - 1),
                                         lines.begin() + static_cast<long>(last)));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so replacing "a" by "aa" ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string without_means(const std::string& csv) {
  std::string out;
  for (std::string line : lines_of(csv)) {
    if (line.rfind("name,", 0) != 0) {
      // Each pass cuts from the last comma on: "n,1,2,3" becomes "n,1", then "n,1,,". A row needs
      // at least two commas.
      for (int i = 0; i < 2; ++i) line.resize(line.rfind(','));
      line += ",,";
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace testing_support
