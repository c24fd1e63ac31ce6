#pragma once

#include <ostream>
#include <string>

// A character string, as far as this project uses ROOT's TString.
class TString {
 public:
  TString(const char* s) : text_(s != nullptr ? s : "") {}

  const char* Data() const { return text_.c_str(); }

 private:
  std::string text_;
};

inline std::ostream& operator<<(std::ostream& out, const TString& s) {
  return out << s.Data();
}
