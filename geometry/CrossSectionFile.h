#pragma once

#include <istream>
#include <map>
#include <string>

// Reads a photon cross-section table, one record per line: the first number is the
// energy (table key), the second the mass attenuation coefficient in cm2/g, stored
// in mm2/g. A line that does not start with two numbers adds nothing; the rest of a
// line is ignored; a later line replaces the value of an earlier equal energy.
// Numbers are read as formatted stream input does in the classic locale.
void ReadCrossSectionLines(std::istream& in, std::map<double, double>& table);

// Loads the table at `path` for runs that name their table: unlike the model's own
// loading, which goes on with an empty table, a table that cannot be opened or holds
// fewer than two usable lines (no depth can be interpolated) throws InputError.
std::map<double, double> LoadCrossSectionTable(const std::string& path);
