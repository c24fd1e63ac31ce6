#pragma once

#include <string>
#include <vector>

#include "EfficiencyHistogram.h"

// The named set of efficiency histograms of the run. The detector manager
// creates and fills them; Destroy() releases them.
class RootHistogramsCalib {
 public:
  // The first call names the set (an empty name gives "Efficiency"); later
  // calls return the same instance.
  static RootHistogramsCalib* getInstance(std::string name = "");
  static void Destroy();

  const std::string& GetName() const { return name_; }
  std::vector<qel::EfficiencyHistogram>& Histograms() { return histograms_; }

 private:
  explicit RootHistogramsCalib(std::string name) : name_(std::move(name)) {}
  std::string name_;
  std::vector<qel::EfficiencyHistogram> histograms_;
  static RootHistogramsCalib* instance_;
};
