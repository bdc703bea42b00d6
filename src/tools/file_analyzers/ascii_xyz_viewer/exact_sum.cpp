/*
 * Holds the less frequent half of an exact sum: special values, carrying, merging and rounding.
 * Digits may drift outside 32 bits, even below zero, between carries, so merging and reading carry
 * first. Reading works on a copy, so adding can go on afterwards.
 */
#include "ascii_xyz_viewer/exact_sum.h"

#include <cmath>
#include <limits>

namespace corvalen::xyz {

void ExactSum::add_special(std::uint64_t bits, std::uint64_t mantissa) {
  if (mantissa != 0) {
    nan_ = true;
  } else if (bits >> 63) {
    minus_infinity_ = true;
  } else {
    plus_infinity_ = true;
  }
}

void ExactSum::carry() {
  for (int i = 0; i + 1 < kDigits; ++i) {
    // The shift rounds down, so a digit of -1 gives c = -1, becomes 2^32 - 1 and takes 1 from the
    // next digit.
    const std::int64_t c = digits_[i] >> 32;  // floor division by 2^32
    digits_[i] -= c * (std::int64_t{1} << 32);
    digits_[i + 1] += c;
  }
  adds_left_ = kAddsBetweenCarries;
}

void ExactSum::merge(const ExactSum& other) {
  ExactSum o = other;
  // Both sides are carried first, so each lower digit pair adds up to less than 2^33.
  o.carry();
  carry();
  for (int i = 0; i < kDigits; ++i) digits_[i] += o.digits_[i];
  carry();
  nan_ = nan_ || o.nan_;
  plus_infinity_ = plus_infinity_ || o.plus_infinity_;
  minus_infinity_ = minus_infinity_ || o.minus_infinity_;
}

double ExactSum::value(int scale) const {
  if (nan_ || (plus_infinity_ && minus_infinity_)) return std::numeric_limits<double>::quiet_NaN();
  if (plus_infinity_) return std::numeric_limits<double>::infinity();
  if (minus_infinity_) return -std::numeric_limits<double>::infinity();

  ExactSum s = *this;
  s.carry();
  // After a carry only the top digit can be negative, so it alone gives the sign of the total.
  const bool negative = s.digits_[kDigits - 1] < 0;
  if (negative) {
    for (auto& d : s.digits_) d = -d;
    s.carry();
  }
  int top = kDigits - 1;
  while (top >= 0 && s.digits_[top] == 0) --top;
  if (top < 0) return 0.0;

  // The top three digits as one integer, and whether anything below them is set.
  const int low = top >= 2 ? top - 2 : 0;
  unsigned __int128 m = 0;
  for (int i = top; i >= low; --i) m = (m << 32) | static_cast<std::uint64_t>(s.digits_[i]);
  bool sticky = false;
  for (int i = 0; i < low; ++i) sticky = sticky || s.digits_[i] != 0;
  // The lowest bit of m weighs 2^(32 * low - 1074); the scale only moves this exponent.
  const int base = 32 * low - 1074 - scale;

  int bits = 0;
  for (unsigned __int128 t = m; t != 0; t >>= 1) ++bits;
  double magnitude;
  if (bits <= 53) {
    // Fewer than 54 bits can only come from the lowest digits: the total is
    // a multiple of 2^-1074 that a double holds exactly.
    magnitude = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(m)), base);
  } else {
    int shift = bits - 53;
    auto kept = static_cast<std::uint64_t>(m >> shift);
    const unsigned __int128 rest = m & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
      // Rounding up 2^53 - 1 gives 2^53, one bit too many, so it is halved and the exponent
      // raised.
      if (++kept == (std::uint64_t{1} << 53)) {
        kept >>= 1;
        ++shift;
      }
    }
    magnitude = std::ldexp(static_cast<double>(kept), base + shift);  // inf beyond the range
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace corvalen::xyz
