#pragma once

#include <map>
#include <string>

namespace qel {

constexpr int kFirstFlange = 1;
constexpr int kLastFlange = 18;

// The detectors of a configuration file: flange number -> distance from the
// array's centre in mm. One detector per line, "Exogam Flange <1..18> Distance <mm>".
std::map<int, double> read_detector_configuration(const std::string& path);

}  // namespace qel
