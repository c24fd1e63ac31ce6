#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

class TTreeReader;

namespace qel_root_subset {

template <typename T>
struct UnsupportedValueType : std::false_type {};

// The type letter of the branches a TTreeReaderValue<T> reads.
template <typename T>
constexpr char branch_type_letter() {
  if constexpr (std::is_same_v<T, char>) {
    return 'B';
  } else if constexpr (std::is_same_v<T, unsigned char>) {
    return 'b';
  } else if constexpr (std::is_same_v<T, double>) {
    return 'D';
  } else if constexpr (std::is_same_v<T, float>) {
    return 'F';
  } else if constexpr (std::is_same_v<T, int>) {
    return 'I';
  } else if constexpr (std::is_same_v<T, unsigned int>) {
    return 'i';
  } else if constexpr (std::is_same_v<T, long long>) {
    return 'L';
  } else if constexpr (std::is_same_v<T, unsigned long long>) {
    return 'l';
  } else if constexpr (std::is_same_v<T, long>) {
    return 'G';
  } else if constexpr (std::is_same_v<T, unsigned long>) {
    return 'g';
  } else if constexpr (std::is_same_v<T, short>) {
    return 'S';
  } else if constexpr (std::is_same_v<T, unsigned short>) {
    return 's';
  } else if constexpr (std::is_same_v<T, bool>) {
    return 'O';
  } else {
    static_assert(UnsupportedValueType<T>::value,
                  "trees hold char, unsigned char, short, unsigned short, int, "
                  "unsigned int, long, unsigned long, long long, unsigned long long, float, "
                  "double or bool values");
    return '?';
  }
}

// Which entry the reader loaded last, and the first entry of the block of
// entries that its values point into.
struct BlockPosition {
  long long loaded = 0;
  long long first = 0;
};

// The untyped part of TTreeReaderValue: registration with the reader and where
// the branch's values lie in the block of entries the reader stands in. The
// address of the entry's value is worked out when asked for, so that moving to
// the next entry of a block touches no value.
class ReaderValueBase {
 public:
  ReaderValueBase(TTreeReader& reader, const char* branch, char type);
  ~ReaderValueBase();
  ReaderValueBase(const ReaderValueBase&) = delete;
  ReaderValueBase& operator=(const ReaderValueBase&) = delete;

  const std::string& branch() const { return branch_; }
  char type() const { return type_; }

 protected:
  void* address() const {
    if (base_ == nullptr) return nullptr;
    const auto at = static_cast<std::size_t>(position_->loaded - position_->first) * stride_;
    // The blocks are shared, read-only, with whoever the reader handed them
    // to: a value is read through the pointer, never written.
    return const_cast<unsigned char*>(base_ + at);
  }

 private:
  friend class ::TTreeReader;

  TTreeReader* reader_;  // null once the reader is gone
  std::string branch_;
  char type_;
  void* bound_ = nullptr;  // where the source's per-entry read leaves the value
  // The value of the block's first entry, and the step to the next; null
  // while the set-up failed or before it.
  const unsigned char* base_ = nullptr;
  std::size_t stride_ = 0;
  const BlockPosition* position_ = nullptr;
};

}  // namespace qel_root_subset
