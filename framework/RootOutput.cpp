#include "RootOutput.h"

#include "AtomicFile.h"

RootOutput* RootOutput::instance_ = nullptr;

RootOutput* RootOutput::getInstance(std::string fileName) {
  if (instance_ == nullptr) instance_ = new RootOutput(std::move(fileName));
  return instance_;
}

void RootOutput::Destroy() {
  delete instance_;
  instance_ = nullptr;
}

void RootOutput::Write(const std::string& content) const {
  qel::write_file_atomically(file_name_, content);
}
