#include "CrossSectionFile.h"

#include <locale>
#include <sstream>
#include <string>

void ReadCrossSectionLines(std::istream& in, std::map<double, double>& table) {
  constexpr double kCm2ToMm2 = 100.0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    fields.imbue(std::locale::classic());
    double energy = 0.0;
    double coefficient = 0.0;  // cm2/g
    if (fields >> energy >> coefficient) table[energy] = kCm2ToMm2 * coefficient;
  }
}
