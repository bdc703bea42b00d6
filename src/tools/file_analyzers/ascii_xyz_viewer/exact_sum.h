// An exact sum of doubles: every finite value goes into a fixed-point
// integer wide enough for the whole double range (67 digits of 32 bits from
// 2^-1074 up), so the total does not depend on the order of the values nor
// on how the values were split into parts and merged. Only value() rounds,
// once, to the nearest double (ties to even).
#pragma once

#include <bit>
#include <cstdint>

namespace corvalen::xyz {

class ExactSum {
 public:
  static bool finite(double value) {
    return (std::bit_cast<std::uint64_t>(value) & kExponentBits) != kExponentBits;
  }

  void add(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if ((bits & kExponentBits) == kExponentBits) {
      add_special(bits, bits & ((std::uint64_t{1} << 52) - 1));
      return;
    }
    add_finite(value);
  }

  // add() of a value known to be finite.
  void add_finite(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    auto exponent = static_cast<std::uint32_t>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0) {
      if (mantissa == 0) return;  // a zero adds nothing
      exponent = 1;               // subnormal: same scale as the smallest normal
    } else {
      mantissa |= std::uint64_t{1} << 52;
    }
    // value = mantissa * 2^(exponent - 1 - 1074): the mantissa's lowest bit
    // sits `position` bits above 2^-1074.
    const std::uint32_t position = exponent - 1;
    const std::uint32_t digit = position >> 5;
    const std::uint32_t shift = position & 31;
    const auto low = static_cast<std::int64_t>((mantissa << shift) & 0xFFFFFFFFu);
    const auto high = static_cast<std::int64_t>(mantissa >> (32 - shift));
    if (bits >> 63) {
      digits_[digit] -= low;
      digits_[digit + 1] -= high;
    } else {
      digits_[digit] += low;
      digits_[digit + 1] += high;
    }
    if (--adds_left_ == 0) carry();
  }

  // Adds the values another sum holds.
  void merge(const ExactSum& other);

  // The sum rounded to the nearest double: not-a-number when a not-a-number
  // or both infinities were added, an infinity when one was, and an infinity
  // when the finite total is beyond the double range.
  // With a scale, the sum times 2^-scale, rounded once.
  double value(int scale = 0) const;

 private:
  static constexpr std::uint64_t kExponentBits = std::uint64_t{0x7FF} << 52;
  static constexpr int kDigits = 67;
  // Each add puts at most 2^52 into a digit; carrying every 2000 adds keeps
  // every digit far from the 64-bit limit.
  static constexpr int kAddsBetweenCarries = 2000;

  void add_special(std::uint64_t bits, std::uint64_t mantissa);
  // Brings digits 0 to kDigits - 2 into 0 .. 2^32 - 1; the top digit keeps the sign.
  void carry();

  std::int64_t digits_[kDigits] = {};
  int adds_left_ = kAddsBetweenCarries;
  bool nan_ = false;
  bool plus_infinity_ = false;
  bool minus_infinity_ = false;
};

}  // namespace corvalen::xyz
