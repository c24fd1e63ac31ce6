/*
 * Stages the results and their companions in pending files, which Open() creates and Write() fills
 * and has installed together. Write() uses up what Open() made, so another Write() starts with new
 * ones.
 */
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

void RootOutput::Open(const std::vector<std::string>& companions) {
  Open();
  for (const auto& path : companions) {
    // A path already pending is skipped, so the Open() inside Write() adds only companions not
    // opened before the pass.
    bool open = false;
    for (const auto& companion : companions_) open = open || companion->path() == path;
    if (!open) companions_.push_back(std::make_unique<qel::PendingFile>(path));
  }
}

void RootOutput::Write(const std::string& content) {
  Write(content, {}, {});
}

void RootOutput::Write(const std::string& content,
                       const std::vector<std::pair<std::string, std::string>>& companions,
                       const std::vector<std::string>& remove) {
  std::vector<std::string> paths;
  for (const auto& [path, text] : companions) paths.push_back(path);
  Open(paths);
  // One set of results files per Open().
  auto pending = std::move(pending_);
  // Moved to locals, the pending files leave the members empty even if a write below throws.
  auto opened = std::move(companions_);
  std::vector<qel::PendingFile*> files;
  // A companion opened earlier but not passed here is neither written nor installed.
  for (const auto& [path, text] : companions)
    for (const auto& companion : opened)
      if (companion->path() == path) {
        companion->write(text);
        files.push_back(companion.get());
      }
  pending->write(content);
  files.push_back(pending.get());
  qel::replace_together(files, remove);
}
