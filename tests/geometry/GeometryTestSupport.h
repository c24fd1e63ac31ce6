#pragma once

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TExogamGeo.h"
#include "TempDir.h"

namespace geometry_testing {

// A string buffer that counts flushes, so tests can see that a line was flushed.
class CountingBuffer : public std::stringbuf {
 public:
  int flushes = 0;

 protected:
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

// Sends std::cout and std::cerr into buffers for the lifetime of the object.
class CapturedStreams {
 public:
  CapturedStreams()
      : old_out_(std::cout.rdbuf(&out_buffer_)), old_err_(std::cerr.rdbuf(&err_buffer_)) {}
  ~CapturedStreams() {
    std::cout.rdbuf(old_out_);
    std::cerr.rdbuf(old_err_);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string out() const { return out_buffer_.str(); }
  std::string err() const { return err_buffer_.str(); }
  int out_flushes() const { return out_buffer_.flushes; }
  // Forgets what was written so far.
  void clear() {
    out_buffer_.str("");
    err_buffer_.str("");
    out_buffer_.flushes = 0;
  }

 private:
  CountingBuffer out_buffer_;
  CountingBuffer err_buffer_;
  std::streambuf* old_out_;
  std::streambuf* old_err_;
};

// The lines of `text`, each without its line feed.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// TExogamGeo reads ./CoherentGe.xcom from the working directory. This runs a test
// inside a scratch folder holding the given data file (or none), with the streams
// captured, and puts the working directory back afterwards.
class ScratchWorkdir {
 public:
  explicit ScratchWorkdir(const std::optional<std::string>& data_file)
      : previous_(std::filesystem::current_path()) {
    if (data_file) dir_.write("CoherentGe.xcom", *data_file);
    std::filesystem::current_path(dir_.path());
  }
  ~ScratchWorkdir() { std::filesystem::current_path(previous_); }
  ScratchWorkdir(const ScratchWorkdir&) = delete;
  ScratchWorkdir& operator=(const ScratchWorkdir&) = delete;

 private:
  testing_support::TempDir dir_;
  std::filesystem::path previous_;
};

// A detector model built in a scratch folder from `data_file` (none: no file),
// with the construction's output captured and then discarded.
struct ModelWithStreams {
  ModelWithStreams(const std::optional<std::string>& data_file,
                   std::map<unsigned int, double> flange_distances = {{12, 147.0}})
      : workdir(data_file), model(std::move(flange_distances), -39.0) {
    construction_out = streams.out();
    construction_flushes = streams.out_flushes();
    streams.clear();
  }

  CapturedStreams streams;
  ScratchWorkdir workdir;
  TExogamGeo model;
  std::string construction_out;
  int construction_flushes = 0;
};

}  // namespace geometry_testing
