#pragma once

#include <memory>
#include <string>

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
  // Replaces the results file by `content`; throws qel::Error on failure.
  void Write(const std::string& content);

 private:
  std::string file_name_;
  std::unique_ptr<qel::PendingFile> pending_;
};
