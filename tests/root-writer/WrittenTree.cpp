/*
 * Writes test files whose contents can be worked out again from the entry number alone, so a
 * reader can check each value without a stored copy. value_of computes the value for a type and an
 * entry, and every_leaf_type fixes the order of the branches. write_every_value relies on that
 * order, setting branches by index, ending each entry and closing the writer at the end. The two
 * public functions differ in the writer they build, for a tree or an RNTuple, and both send its
 * bytes through a FileSink.
 */
#include "WrittenTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "ByteSink.h"

namespace root_writer_tests {

namespace {

using root_writer::LeafType;

// A plain file written with pwrite; any failure throws.
class FileSink : public root_writer::ByteSink {
 public:
  explicit FileSink(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot create " + path.string());
  }
  ~FileSink() override { ::close(fd_); }
  // pwrite does not move a file position, so the sink keeps the end itself. end_ advances after
  // the write succeeded, and a throw leaves it unchanged.
  void append(const void* data, std::size_t size) override {
    overwrite(end_, data, size);
    end_ += size;
  }
  // Leaves end_ alone, so it suits bytes already appended: data put beyond end_ would be written
  // over by later appends. An error (-1) and a partial write both differ from `size` and throw.
  void overwrite(std::uint64_t offset, const void* data, std::size_t size) override {
    if (::pwrite(fd_, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
      throw std::runtime_error("short write");
    }
  }

 private:
  int fd_;
  std::uint64_t end_ = 0;
};

// T cannot be deduced from the arguments and must be named by the caller. Writer is deduced, so
// one helper serves both writers.
template <typename T, typename Writer>
void set_value(Writer& writer, std::size_t branch, std::int64_t entry) {
  writer.set(branch, value_of<T>(entry));
}

}  // namespace

std::vector<root_writer::BranchDefinition> every_leaf_type() {
  std::vector<root_writer::BranchDefinition> branches;
  // The position of a letter here is the branch index used in write_every_value. Adding or moving
  // one means changing the calls there too.
  for (char letter : {'B', 'b', 'S', 's', 'I', 'i', 'L', 'l', 'F', 'D', 'O'}) {
    branches.push_back({std::string(1, letter), *root_writer::leaf_type_of_letter(letter)});
  }
  return branches;
}

template <typename T>
T value_of(std::int64_t entry) {
  if constexpr (std::is_same_v<T, bool>) {
    return entry % 3 == 1;
  } else {
    switch (entry % 11) {
      case 3:
        // lowest() rather than min(), which for floating-point types is the smallest positive
        // normal number. Entries 3, 14 and 25 get this value, and entries 7, 18 and 29 the
        // maximum.
        return std::numeric_limits<T>::lowest();
      case 7:
        return std::numeric_limits<T>::max();
      default:
        break;
    }
    if constexpr (std::is_floating_point_v<T>) {
      // Dividing by entry + 1 keeps entry 0 finite: it gives 0 + 1 = 1.
      return static_cast<T>(std::sin(static_cast<double>(entry)) * 1e3 + 1.0 / (entry + 1));
    } else {
      // The product is taken in unsigned arithmetic, where overflow wraps by definition.
      const std::uint64_t mixed = static_cast<std::uint64_t>(entry) * 0x9E3779B97F4A7C15ull;
      if constexpr (sizeof(T) == 8) {
        // Within 2^53 of zero, where a reader working in doubles is exact;
        // the extremes above cover the full range.
        const auto within = static_cast<std::int64_t>(mixed >> 12);
        // The shift leaves 52 bits, 0 to 2^52 - 1. Signed types are moved down by 2^51 to cover
        // both signs, so entry 0 gives -2^51 there and 0 for unsigned ones.
        return static_cast<T>(std::is_signed_v<T> ? within - (std::int64_t{1} << 51) : within);
      }
      // Wraps on purpose for the narrow types: every bit pattern shows up.
      return static_cast<T>(mixed >> 7);
    }
  }
}

// The template's body is in this source file, so other files can link just the types instantiated
// here. long and long long are distinct types even where both have 64 bits, hence both are listed.
template signed char value_of<signed char>(std::int64_t);
template unsigned char value_of<unsigned char>(std::int64_t);
template char value_of<char>(std::int64_t);
template short value_of<short>(std::int64_t);
template unsigned short value_of<unsigned short>(std::int64_t);
template int value_of<int>(std::int64_t);
template unsigned value_of<unsigned>(std::int64_t);
template long long value_of<long long>(std::int64_t);
template unsigned long long value_of<unsigned long long>(std::int64_t);
template long value_of<long>(std::int64_t);
template unsigned long value_of<unsigned long>(std::int64_t);
template float value_of<float>(std::int64_t);
template double value_of<double>(std::int64_t);
template bool value_of<bool>(std::int64_t);

namespace {

template <typename Writer>
void write_every_value(Writer& writer, std::int64_t entries) {
  for (std::int64_t e = 0; e < entries; ++e) {
    set_value<char>(writer, 0, e);
    set_value<unsigned char>(writer, 1, e);
    set_value<short>(writer, 2, e);
    set_value<unsigned short>(writer, 3, e);
    set_value<int>(writer, 4, e);
    set_value<unsigned>(writer, 5, e);
    set_value<long long>(writer, 6, e);
    set_value<unsigned long long>(writer, 7, e);
    set_value<float>(writer, 8, e);
    set_value<double>(writer, 9, e);
    set_value<bool>(writer, 10, e);
    writer.end_entry();
  }
  // Runs for zero entries as well, so an empty tree still gets a finished file.
  writer.close();
}

}  // namespace

void write_every_type(const std::filesystem::path& path, const std::string& tree,
                      std::int64_t entries, root_writer::WriterOptions options) {
  // Declared before the writer, so it is destroyed after it and stays open for the writer's whole
  // life.
  FileSink sink(path);
  options.file_name = path.filename().string();
  root_writer::TreeFileWriter writer(sink, tree, every_leaf_type(), std::move(options));
  write_every_value(writer, entries);
}

void write_every_type_as_rntuple(const std::filesystem::path& path, const std::string& name,
                                 std::int64_t entries, root_writer::WriterOptions options,
                                 root_writer::NTupleLayout layout) {
  FileSink sink(path);
  // `options` is this function's own copy, so setting the name does not reach the caller. The
  // directory part of the path is dropped.
  options.file_name = path.filename().string();
  root_writer::NTupleFileWriter writer(sink, name, every_leaf_type(), std::move(options), layout);
  write_every_value(writer, entries);
}

}  // namespace root_writer_tests
