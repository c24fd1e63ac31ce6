#include "RootOutput.h"

#include "ProcessInstance.h"

RootOutput* RootOutput::getInstance(std::string fileName) {
  return qel::ProcessInstance<RootOutput>::get([&] { return new RootOutput(std::move(fileName)); });
}

void RootOutput::Destroy() {
  qel::ProcessInstance<RootOutput>::release();
}

void RootOutput::Open() {
  if (!pending_) pending_ = std::make_unique<qel::PendingFile>(file_name_);
}

void RootOutput::Write(const std::string& content) {
  Open();
  auto pending = std::move(pending_);  // one results file per Open()
  pending->replace(content);
}
