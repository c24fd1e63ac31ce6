/*
 * Sums doubles without rounding. A sum is a signed 128-bit window in units of 2^scale_ plus, once
 * needed, an array of limbs holding a two's complement integer in units of 2^kLowest.
 * add_outside() uses the window while a number fits it and the limbs otherwise, and spill()
 * empties the window into the limbs without changing the value. Since one value can be split
 * between the two in several ways, comparing and reading go through flat(), which joins them;
 * value() then rounds just once.
 */
#include "ExactSum.h"

#include <cmath>

namespace qel {

namespace {

using u64 = std::uint64_t;
using u128 = UInt128;

// Adds magnitude * 2^bit, or subtracts it when `negative`. A carry or borrow out of the last limb
// is dropped, as two's complement needs. `bit` must not be negative.
template <std::size_t N>
void add_at(std::array<u64, N>& limbs, u128 magnitude, int bit, bool negative) {
  // magnitude << bit spans at most three limbs from limb bit / 64 on.
  const std::size_t at = static_cast<std::size_t>(bit) / 64;
  const int shift = bit % 64;
  const u64 lo = static_cast<u64>(magnitude), hi = static_cast<u64>(magnitude >> 64);
  // A shift by 64 is undefined, so shift 0 is handled apart.
  const u64 parts[3] = {lo << shift, shift == 0 ? hi : (lo >> (64 - shift)) | (hi << shift),
                        shift == 0 ? 0 : hi >> (64 - shift)};
  u64 carry = 0;
  for (std::size_t i = at; i < N; ++i) {
    const u64 part = i - at < 3 ? parts[i - at] : 0;
    // Past the three parts only a carry or borrow still has to travel; without one the higher
    // limbs stay as they are.
    if (part == 0 && carry == 0 && i - at >= 3) break;
    if (!negative) {
      const u128 s = static_cast<u128>(limbs[i]) + part + carry;
      limbs[i] = static_cast<u64>(s);
      carry = static_cast<u64>(s >> 64);
    } else {
      // A difference below zero wraps and sets the high half: 0 - 1 leaves a limb of all ones and
      // a borrow of 1.
      const u128 d = static_cast<u128>(limbs[i]) - part - carry;
      limbs[i] = static_cast<u64>(d);
      carry = (d >> 64) != 0 ? 1 : 0;  // borrowed
    }
  }
}

template <std::size_t N>
bool negative_of(const std::array<u64, N>& limbs) {
  return (limbs[N - 1] >> 63) != 0;
}

template <std::size_t N>
void negate(std::array<u64, N>& limbs) {
  u64 carry = 1;
  for (auto& limb : limbs) {
    const u128 s = static_cast<u128>(~limb) + carry;
    limb = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
}

// The highest set bit of a magnitude, or -1 for zero.
template <std::size_t N>
int highest_bit(const std::array<u64, N>& limbs) {
  for (std::size_t i = N; i-- > 0;)
    if (limbs[i] != 0) return static_cast<int>(i * 64) + 63 - __builtin_clzll(limbs[i]);
  return -1;
}

template <std::size_t N>
int lowest_bit(const std::array<u64, N>& limbs) {
  for (std::size_t i = 0; i < N; ++i)
    if (limbs[i] != 0) return static_cast<int>(i * 64) + __builtin_ctzll(limbs[i]);
  return -1;
}

template <std::size_t N>
bool bit_of(const std::array<u64, N>& limbs, int bit) {
  return ((limbs[static_cast<std::size_t>(bit) / 64] >> (bit % 64)) & 1u) != 0;
}

// `count` (at most 64) bits from `bit` on.
template <std::size_t N>
u64 bits_of(const std::array<u64, N>& limbs, int bit, int count) {
  u64 out = 0;
  for (int i = count - 1; i >= 0; --i) out = (out << 1) | (bit_of(limbs, bit + i) ? 1u : 0u);
  return out;
}

// Whether a bit strictly below `bit` is set. For bit 130 that is limbs 0 and 1 and the two lowest
// bits of limb 2.
template <std::size_t N>
bool any_below(const std::array<u64, N>& limbs, int bit) {
  const std::size_t whole = static_cast<std::size_t>(bit) / 64;
  for (std::size_t i = 0; i < whole; ++i)
    if (limbs[i] != 0) return true;
  const int rest = bit % 64;
  return rest != 0 && (limbs[whole] & ((u64{1} << rest) - 1)) != 0;
}

}  // namespace

ExactSum::ExactSum(const ExactSum& other)
    : window_(other.window_),
      scale_(other.scale_),
      wide_(other.wide_ ? std::make_unique<Limbs>(*other.wide_) : nullptr) {}

ExactSum& ExactSum::operator=(const ExactSum& other) {
  // The temporary goes to the move assignment, which has to exist or this operator would call
  // itself. The copy is complete before *this changes.
  if (this != &other) *this = ExactSum(other);
  return *this;
}

ExactSum::~ExactSum() = default;

ExactSum::Limbs& ExactSum::spill() {
  if (!wide_) wide_ = std::make_unique<Limbs>(Limbs{});
  if (window_ != 0) {
    const bool negative = window_ < 0;
    // Negating as unsigned also works for the most negative window, whose magnitude has no signed
    // 128-bit value.
    const u128 magnitude = negative ? -static_cast<u128>(window_) : static_cast<u128>(window_);
    add_at(*wide_, magnitude, scale_ - kLowest, negative);
    window_ = 0;
  }
  return *wide_;
}

void ExactSum::add_outside(std::uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  // The number is mantissa * 2^low: 1.0 has biased exponent 1023 and mantissa 2^52, so low is -52.
  // A subnormal has no implied leading bit and shares the exponent of biased 1.
  const int low = (biased == 0 ? 1 : biased) - 1075;
  const bool negative = (bits >> 63) != 0;
  // The first number places the window, with kWindowBelow bits of room for smaller ones. No double
  // has a bit below kLowest, so the window need not reach further, and scale_ - kLowest stays a
  // valid bit for add_at().
  if (scale_ == kUnscaled) scale_ = low - kWindowBelow < kLowest ? kLowest : low - kWindowBelow;
  const int shift = low - scale_;
  // A negative shift would lose low bits. kWindowAbove must leave room for the 53 bits of the
  // mantissa below the sign bit.
  if (shift >= 0 && shift <= kWindowAbove) {
    const Int128 v = static_cast<Int128>(mantissa) << shift;
    const Int128 signed_v = negative ? -v : v;
    Int128 sum;
    // The result goes to `sum` first, so window_ is still intact for spill() when the addition
    // overflows.
    if (!__builtin_add_overflow(window_, signed_v, &sum)) {
      window_ = sum;
      return;
    }
    // It would overflow the window: the window moves into the accumulator.
    spill();
    window_ = signed_v;
    return;
  }
  add_at(spill(), mantissa, low - kLowest, negative);
}

ExactSum& ExactSum::operator+=(const ExactSum& other) {
  if (!other.wide_ && other.window_ == 0) return *this;
  // Spilling before flat() also makes adding a sum to itself work: `theirs` is then a copy of the
  // complete value.
  Limbs& limbs = spill();
  const Limbs theirs = other.flat();
  u64 carry = 0;
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    const u128 s = static_cast<u128>(limbs[i]) + theirs[i] + carry;
    limbs[i] = static_cast<u64>(s);
    carry = static_cast<u64>(s >> 64);
  }
  // A sum that had no scale takes the other's, so that later numbers of like size fit its window.
  if (scale_ == kUnscaled) scale_ = other.scale_;
  return *this;
}

ExactSum::Limbs ExactSum::flat() const {
  Limbs limbs = wide_ ? *wide_ : Limbs{};
  if (window_ != 0) {
    const bool negative = window_ < 0;
    const u128 magnitude = negative ? -static_cast<u128>(window_) : static_cast<u128>(window_);
    add_at(limbs, magnitude, scale_ - kLowest, negative);
  }
  return limbs;
}

bool ExactSum::is_zero() const {
  if (!wide_) return window_ == 0;
  // Limbs and window can cancel, such as 5 and -5, so neither alone decides.
  return highest_bit(flat()) < 0;
}

bool ExactSum::operator==(const ExactSum& other) const {
  return flat() == other.flat();
}

double ExactSum::value() const {
  Limbs limbs = flat();
  const bool negative = negative_of(limbs);
  if (negative) negate(limbs);
  const int top = highest_bit(limbs);
  if (top < 0) return 0.0;
  double magnitude;
  if (top < 53) {
    // Below 2^53 units of 2^-1074: a subnormal or the smallest normals, exact.
    magnitude = std::ldexp(static_cast<double>(limbs[0]), kLowest);
  } else {
    // top is at least 53 here, so from - 1 is a valid bit: the first one dropped.
    const int from = top - 52;
    u64 mantissa = bits_of(limbs, from, 53);
    const bool half = bit_of(limbs, from - 1);
    const bool beyond = any_below(limbs, from - 1);
    int exponent = from + kLowest;
    // Rounds to nearest, ties to even: 2^53 + 1 ties with an even mantissa and stays 2^53, while
    // 2^53 + 3 ties with an odd one and becomes 2^53 + 4.
    if (half && (beyond || (mantissa & 1u) != 0)) {
      if (++mantissa == u64{1} << 53) {
        mantissa >>= 1;
        ++exponent;
      }
    }
    magnitude = std::ldexp(static_cast<double>(mantissa), exponent);  // inf past the largest
  }
  return negative ? -magnitude : magnitude;
}

// Writes the odd integer left after the trailing zero bits are taken off, then its power of two:
// -10 is -5 * 2^1, so "-5p1". The digits come out lowest first and are reversed at the end.
std::string ExactSum::text() const {
  Limbs limbs = flat();
  const bool negative = negative_of(limbs);
  if (negative) negate(limbs);
  const int top = highest_bit(limbs);
  if (top < 0) return "0";
  const int bottom = lowest_bit(limbs);
  std::string digits;
  // Hexadecimal digits of the bits bottom..top, the last digit holding bit `bottom`.
  for (int at = bottom; at <= top; at += 4) {
    const int count = at + 4 <= top + 1 ? 4 : top + 1 - at;
    digits += "0123456789abcdef"[bits_of(limbs, at, count)];
  }
  std::string out = negative ? "-" : "";
  out.append(digits.rbegin(), digits.rend());
  return out + "p" + std::to_string(bottom + kLowest);
}

std::optional<ExactSum> ExactSum::from_text(const std::string& text) {
  if (text == "0") return ExactSum();
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  const std::size_t p = text.find('p', at);
  if (p == std::string::npos || p == at || p - at > kLimbs * 16) return std::nullopt;
  const std::string exponent_text = text.substr(p + 1);
  // At most six characters, checked one by one below, keep std::stoi from throwing.
  if (exponent_text.empty() || exponent_text.size() > 6) return std::nullopt;
  for (std::size_t i = 0; i < exponent_text.size(); ++i) {
    const char c = exponent_text[i];
    if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-' && exponent_text.size() > 1))
      return std::nullopt;
  }
  const int exponent = std::stoi(exponent_text);
  const int digits = static_cast<int>(p - at);
  // Every bit must lie inside the accumulator, below its sign bit.
  if (exponent < kLowest || exponent - kLowest + 4 * digits > kLimbs * 64 - 2) return std::nullopt;
  Limbs limbs{};
  for (int i = 0; i < digits; ++i) {
    const char c = text[p - 1 - static_cast<std::size_t>(i)];
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return std::nullopt;
    // The exponent need not be a multiple of 4, so a digit may straddle two limbs, which add_at()
    // handles.
    add_at(limbs, static_cast<u128>(v), exponent - kLowest + 4 * i, false);
  }
  if (negative) negate(limbs);
  ExactSum sum;
  sum.wide_ = std::make_unique<Limbs>(limbs);
  // The whole value sits in the limbs. With the window at the very bottom, later numbers too large
  // for it go to the limbs as well.
  sum.scale_ = kLowest;
  // One text per value: anything else (leading zeros, an even integer, "-0")
  // is not what text() writes.
  if (sum.text() != text) return std::nullopt;
  return sum;
}

}  // namespace qel
