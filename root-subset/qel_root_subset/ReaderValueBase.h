#pragma once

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

// The untyped part of TTreeReaderValue: registration with the reader and the
// address of the branch's value in the current file.
class ReaderValueBase {
 public:
  ReaderValueBase(TTreeReader& reader, const char* branch, char type);
  ~ReaderValueBase();
  ReaderValueBase(const ReaderValueBase&) = delete;
  ReaderValueBase& operator=(const ReaderValueBase&) = delete;

  const std::string& branch() const { return branch_; }
  char type() const { return type_; }

 protected:
  void* address() const { return address_; }

 private:
  friend class ::TTreeReader;

  TTreeReader* reader_;  // null once the reader is gone
  std::string branch_;
  char type_;
  void* address_ = nullptr;  // null while the set-up failed or before it
};

}  // namespace qel_root_subset
