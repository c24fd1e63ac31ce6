#include "RootOutput.h"

RootOutput* RootOutput::instance_ = nullptr;

RootOutput* RootOutput::getInstance(std::string fileName) {
  if (instance_ == nullptr) instance_ = new RootOutput(std::move(fileName));
  return instance_;
}

void RootOutput::Destroy() {
  delete instance_;
  instance_ = nullptr;
}

void RootOutput::Open() {
  if (!pending_) pending_ = std::make_unique<qel::PendingFile>(file_name_);
}

void RootOutput::Write(const std::string& content) {
  Open();
  auto pending = std::move(pending_);  // one results file per Open()
  pending->replace(content);
}
