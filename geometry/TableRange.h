#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "Hit.h"

// Hits whose energy lies below the attenuation table's first energy or above
// its last: their depth is extrapolated along the table's first or last
// segment, which for an energy in the wrong unit (1408 as MeV in a table that
// ends at 20 MeV) gives a depth without meaning.
std::size_t count_hits_outside_table(const std::vector<Hit>& hits,
                                     const std::map<double, double>& table);

// The warning line (with its line feed) for `outside` such hits; empty for none.
std::string table_range_warning(std::size_t outside, const std::map<double, double>& table);
