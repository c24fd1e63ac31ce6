#pragma once

#include <string>
#include <vector>

#include "EfficiencyHistogram.h"

// The named set of efficiency histograms of the run. The detector manager
// creates and fills them; Destroy() releases the driver's set, the singleton.
// A test or a tool may make its own set and hand it to a detector manager.
class RootHistogramsCalib {
 public:
  // The first call names the set; later calls return the same instance.
  static RootHistogramsCalib* getInstance(std::string name = "");
  static void Destroy();

  // An empty name gives "Efficiency".
  explicit RootHistogramsCalib(std::string name);

  const std::string& GetName() const { return name_; }
  std::vector<qel::EfficiencyHistogram>& Histograms() { return histograms_; }
  const std::vector<qel::EfficiencyHistogram>& Histograms() const { return histograms_; }

 private:
  std::string name_;
  std::vector<qel::EfficiencyHistogram> histograms_;
};
