/*
 * Creates the histogram set on the first request; a name given later has no effect, since only the
 * creating lambda uses it.
 */
#include "RootHistogramsCalib.h"

#include "ProcessInstance.h"

RootHistogramsCalib::RootHistogramsCalib(std::string name)
    : name_(name.empty() ? "Efficiency" : std::move(name)) {}

RootHistogramsCalib* RootHistogramsCalib::getInstance(std::string name) {
  return qel::ProcessInstance<RootHistogramsCalib>::get(
      [&] { return new RootHistogramsCalib(std::move(name)); });
}

void RootHistogramsCalib::Destroy() {
  qel::ProcessInstance<RootHistogramsCalib>::release();
}
