#pragma once

#include <istream>
#include <map>

// Reads a photon cross-section table, one record per line: the first number is the
// energy (table key), the second the mass attenuation coefficient in cm2/g, stored
// in mm2/g. A line that does not start with two numbers adds nothing; the rest of a
// line is ignored; a later line replaces the value of an earlier equal energy.
// Numbers are read as formatted stream input does in the classic locale.
void ReadCrossSectionLines(std::istream& in, std::map<double, double>& table);
