#pragma once

#include <string>

// The results file of the run: it holds the path and writes the file as one
// step, so that a failed run leaves an earlier results file whole.
class RootOutput {
 public:
  // The first call fixes the path; later calls return the same instance.
  static RootOutput* getInstance(std::string fileName = "");
  static void Destroy();

  const std::string& GetFileName() const { return file_name_; }
  // Replaces the results file by `content`; throws qel::Error on failure.
  void Write(const std::string& content) const;

 private:
  explicit RootOutput(std::string file_name) : file_name_(std::move(file_name)) {}
  std::string file_name_;
  static RootOutput* instance_;
};
