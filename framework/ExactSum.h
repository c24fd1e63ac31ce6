#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace qel {

// The 128-bit integers of GCC and clang, which ISO C++ lacks (__extension__
// tells -Wpedantic they are meant).
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// The exact sum of any number of finite doubles, whatever the order they come
// in: a fixed-point integer in units of 2^-1074 (the smallest subnormal) wide
// enough for 2^64 additions of the largest double ("long accumulator"). Its
// value is rounded once, to nearest-even, only when asked for, so that sums
// added in slices and merged equal a single pass bit for bit.
//
// Most sums add values of similar magnitude: they go to a 128-bit window
// scaled by the first value's exponent, inline. A value the window cannot hold
// exactly (far smaller or larger than the first), or a window about to
// overflow, spills into the full accumulator, made on first need.
class ExactSum {
 public:
  ExactSum() = default;
  ExactSum(const ExactSum& other);
  ExactSum& operator=(const ExactSum& other);
  ExactSum(ExactSum&&) noexcept = default;
  ExactSum& operator=(ExactSum&&) noexcept = default;
  ~ExactSum();

  // Adds x, which must be finite (a NaN or infinity has no exact sum).
  void add(double x) {
    if (x == 0) return;  // a zero of either sign
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    // x = ±mantissa * 2^low, low >= -1074
    const int low = (biased == 0 ? 1 : biased) - 1075;
    const int shift = low - scale_;  // far out of the window until the first value sets it
    if (static_cast<unsigned>(shift) <= static_cast<unsigned>(kWindowAbove)) {
      const std::uint64_t mantissa =
          (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
      Int128 v = static_cast<Int128>(mantissa) << shift;
      if ((bits >> 63) != 0) v = -v;
      Int128 sum;
      if (!__builtin_add_overflow(window_, v, &sum)) {
        window_ = sum;
        return;
      }
    }
    add_outside(bits);
  }

  // Adds the exact value of `other`.
  ExactSum& operator+=(const ExactSum& other);

  // The sum rounded once to the nearest double, ties to even (+0 for zero; an
  // infinity when it rounds past the largest double).
  double value() const;
  bool is_zero() const;
  // Whether both hold the same exact value.
  bool operator==(const ExactSum& other) const;
  bool operator!=(const ExactSum& other) const { return !(*this == other); }

  // The exact value as text, "0" or "[-]HEXpE": the odd integer HEX
  // (hexadecimal digits, lowercase) times 2^E, one text per value.
  std::string text() const;
  // The value of text() read back; none for text in any other form.
  static std::optional<ExactSum> from_text(const std::string& text);

 private:
  static constexpr int kLowest = -1074;  // the exponent of the accumulator's lowest bit
  static constexpr int kLimbs = 35;      // 2240 bits: 2^1024 times 2^64 additions fit
  // The window keeps values down to 2^-40 of the first one's lowest bit exactly,
  // and up to 2^64 of it, with room for millions of additions before it spills.
  static constexpr int kWindowBelow = 40;
  static constexpr int kWindowAbove = 64;
  using Limbs = std::array<std::uint64_t, kLimbs>;  // two's complement, limb 0 lowest

  // add()'s way for a value outside the window, or one that would overflow it;
  // the first value sets the window's scale.
  void add_outside(std::uint64_t bits);
  // The accumulator, made on first need, with the window moved into it.
  Limbs& spill();
  // The whole value in one accumulator (the window included).
  Limbs flat() const;

  static constexpr int kUnscaled = 1 << 20;  // no value's shift from it fits the window
  Int128 window_ = 0;                        // the window's value in units of 2^scale_
  int scale_ = kUnscaled;
  std::unique_ptr<Limbs> wide_;
};

}  // namespace qel
