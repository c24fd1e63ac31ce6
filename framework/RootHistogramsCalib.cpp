#include "RootHistogramsCalib.h"

RootHistogramsCalib* RootHistogramsCalib::instance_ = nullptr;

RootHistogramsCalib* RootHistogramsCalib::getInstance(std::string name) {
  if (instance_ == nullptr)
    instance_ = new RootHistogramsCalib(name.empty() ? "Efficiency" : std::move(name));
  return instance_;
}

void RootHistogramsCalib::Destroy() {
  delete instance_;
  instance_ = nullptr;
}
