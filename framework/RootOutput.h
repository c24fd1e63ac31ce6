#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AtomicFile.h"

// The results file of the run: it holds the path and writes the file as one
// step, so that a failed run leaves an earlier results file whole. The
// driver's output is the singleton; a test or a tool may make its own.
class RootOutput {
 public:
  // The first call fixes the path; later calls return the same instance.
  static RootOutput* getInstance(std::string fileName = "");
  // Removes the temporary file of a results file never written.
  static void Destroy();

  explicit RootOutput(std::string file_name) : file_name_(std::move(file_name)) {}

  const std::string& GetFileName() const { return file_name_; }
  // Creates the results file's temporary file now (or opens the device it
  // names), so that a results file that cannot be written stops the run before
  // the pass; throws qel::Error. Write() calls it when it was not called.
  void Open();
  // The same, and the temporary files of `companions` too: files installed
  // with the results (a second results file, the slice records).
  void Open(const std::vector<std::string>& companions);
  // Replaces the results file by `content`; throws qel::Error on failure.
  void Write(const std::string& content);
  // Replaces the results file and each companion (path, content) together:
  // every file is written and synced before any is renamed, the companions
  // are renamed first and the results file last, then the files of `remove`
  // are removed; on a failure none is installed (qel::replace_together).
  void Write(const std::string& content,
             const std::vector<std::pair<std::string, std::string>>& companions,
             const std::vector<std::string>& remove);

 private:
  std::string file_name_;
  std::unique_ptr<qel::PendingFile> pending_;
  std::vector<std::unique_ptr<qel::PendingFile>> companions_;
};
