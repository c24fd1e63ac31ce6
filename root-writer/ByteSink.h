#pragma once

#include <cstddef>
#include <cstdint>

namespace root_writer {

// Where a file's bytes go: appended in order, with a few earlier bytes (the
// file header, the directory record) rewritten once the whole file is known.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void append(const void* data, std::size_t size) = 0;
  virtual void overwrite(std::uint64_t offset, const void* data, std::size_t size) = 0;
};

}  // namespace root_writer
