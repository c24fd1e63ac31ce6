#pragma once

#include <istream>
#include <map>
#include <string>

#include "TextFields.h"

namespace qel {

constexpr int kFirstFlange = 1;
constexpr int kLastFlange = 18;
// Crystals of a clover, numbered 0 to kCrystals - 1.
constexpr int kCrystals = 4;

// The detectors of a configuration file: flange number -> distance from the
// array's centre in mm. One detector per line, "Exogam Flange <1..18> Distance <mm>".
// The distance is checked and recorded with the geometry; the efficiencies use
// only which flanges are listed.
std::map<int, double> read_detector_configuration(const std::string& path);
// The same, handing `seen` the file's bytes as they are read (a slice run
// hashes the very bytes it read).
std::map<int, double> read_detector_configuration_seen(const std::string& path,
                                                       const BytesSeen& seen);
// The same over text already open; `name` stands for the file in messages.
std::map<int, double> parse_detector_configuration(std::istream& in, const std::string& name);

}  // namespace qel
