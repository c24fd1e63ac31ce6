#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

#include "ByteSink.h"

namespace root_writer {

// A whole file kept in a string, for files small enough to be written in one
// step once complete (results files, test fixtures).
class StringSink : public ByteSink {
 public:
  void append(const void* data, std::size_t size) override {
    bytes_.append(static_cast<const char*>(data), size);
  }
  void overwrite(std::uint64_t offset, const void* data, std::size_t size) override {
    if (offset + size > bytes_.size()) throw std::logic_error("an overwrite past the end");
    std::memcpy(&bytes_[static_cast<std::size_t>(offset)], data, size);
  }
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace root_writer
