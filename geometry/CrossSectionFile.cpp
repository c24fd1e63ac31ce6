#include "CrossSectionFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>

#include "InputError.h"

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

std::map<double, double> LoadCrossSectionTable(const std::string& path) {
  std::ifstream file(path);
  if (!file)
    throw InputError(path + ": cannot open the attenuation table: " + std::strerror(errno));
  std::map<double, double> table;
  ReadCrossSectionLines(file, table);
  if (table.size() < 2)
    throw InputError(path +
                     ": the attenuation table needs at least two lines of energy and coefficient");
  return table;
}
