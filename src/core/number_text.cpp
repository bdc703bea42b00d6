/*
 * Converts numbers between text and values and pads text for fixed-pitch columns. parse_number
 * first tries a quick reading of plain digits; what this cannot settle goes to
 * parse_number_by_rule, which also trims the text and takes underscores between digits, inf and
 * nan. In the other direction plain writes the digits that identify a double, while general and
 * fixed round to a requested precision. The padding functions measure with text_width, in
 * characters and not in bytes.
 */
#include "core/number_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/text.h"

namespace corvalen {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only, so the result does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Digits with single underscores between digits, as the rule reads them:
// calls on_digit for each digit and returns how many; ok = false on a stray
// underscore.
template <class OnDigit>
std::size_t read_digits(std::string_view s, std::size_t& i, bool& ok, OnDigit&& on_digit) {
  std::size_t n = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (is_digit(c)) {
      on_digit(c);
      ++i;
      ++n;
    } else if (c == '_') {
      // 1_000 passes; _1, 1_ and 1__0 do not. As n starts anew for the fraction, 1._5 fails too.
      if (n == 0 || i + 1 >= s.size() || !is_digit(s[i + 1])) {
        ok = false;
        return n;
      }
      ++i;
    } else {
      break;
    }
  }
  return n;
}

std::size_t read_digits(std::string_view s, std::size_t& i, std::string& out, bool& ok) {
  return read_digits(s, i, ok, [&out](char c) { out.push_back(c); });
}

std::string_view strip_sign(std::string_view s, bool& negative) {
  negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  return s;
}

}  // namespace

// The significant digits (from the first non-zero one) are kept up to 800,
// more than the 768 that can decide a double's rounding; a non-zero digit
// beyond them is kept as a final 1, so the value rounds as the whole would:
// a field of a million digits takes no more memory than a short one.
std::optional<double> parse_number_by_rule(std::string_view text, bool decimal_comma) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  bool negative = false;
  const std::string_view s = strip_sign(trim(text), negative);
  if (s.empty()) return std::nullopt;
  if (iequals(s, "inf") || iequals(s, "infinity")) return negative ? -kInf : kInf;
  if (iequals(s, "nan")) return negative ? -kNaN : kNaN;

  constexpr std::size_t kKept = 800;
  char digits[kKept + 1];
  std::size_t kept = 0;
  bool sticky = false;
  std::size_t index = 0;                                  // of the digit, int and fraction together
  std::size_t first_nonzero = std::string_view::npos;     // likewise
  auto take = [&](char c) {
    // index counts the leading zeros as well, because the scale below needs the place of the first
    // non-zero digit.
    if (first_nonzero == std::string_view::npos && c != '0') first_nonzero = index;
    if (first_nonzero != std::string_view::npos) {
      if (kept < kKept) {
        digits[kept++] = c;
      } else if (c != '0') {
        sticky = true;
      }
    }
    ++index;
  };

  bool ok = true;
  std::size_t i = 0;
  const std::size_t n_int = read_digits(s, i, ok, take);
  if (!ok) return std::nullopt;
  std::size_t n_frac = 0;
  if (i < s.size() && (s[i] == '.' || (decimal_comma && s[i] == ','))) {
    ++i;
    n_frac = read_digits(s, i, ok, take);
    if (!ok) return std::nullopt;
  }
  // 5. and .5 are numbers, a lone point is not.
  if (n_int + n_frac == 0) return std::nullopt;
  long long exponent = 0;        // saturated at 10^9
  long long exponent_rough = 0;  // the rule's: only sign and rough size
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    const std::size_t n_exp = read_digits(s, i, ok, [&](char c) {
      // The cap keeps a long exponent from overflowing the integer.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    });
    if (n_exp == 0 || !ok) return std::nullopt;
    exponent_rough = n_exp > 6 ? 10'000'000 : exponent;
    if (exponent_negative) {
      exponent = -exponent;
      exponent_rough = -exponent_rough;
    }
  }
  if (i != s.size()) return std::nullopt;
  // With zeros alone nothing was kept, so there would be no digits to hand to from_chars. The sign
  // survives as -0.0.
  if (first_nonzero == std::string_view::npos) return negative ? -0.0 : 0.0;

  // The added 1 must come before the scale is worked out, since it counts in kept. For 0.0025,
  // n_int is 1, first_nonzero is 3 and kept is 2, so the scale is 1 - 3 - 2 = -4 and the text
  // becomes 25e-4.
  if (sticky) digits[kept++] = '1';
  // value = digits * 10^(n_int - first_nonzero - kept + exponent)
  const long long scale = static_cast<long long>(n_int) - static_cast<long long>(first_nonzero) -
                          static_cast<long long>(kept) + exponent;
  // The 32 spare places hold the final 1, the sign, the e and the scale.
  char clean[kKept + 32];
  std::size_t n = 0;
  if (negative) clean[n++] = '-';
  std::memcpy(clean + n, digits, kept);
  n += kept;
  clean[n++] = 'e';
  n = static_cast<std::size_t>(std::to_chars(clean + n, clean + sizeof clean, scale).ptr - clean);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(clean, clean + n, value);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the double range the value becomes inf, below it 0, decided as
    // the rule does from the first non-zero digit's place and the exponent.
    const long long lead = first_nonzero < n_int ? static_cast<long long>(n_int - first_nonzero)
                                                 : -static_cast<long long>(first_nonzero - n_int);
    // For 1234e400 lead is 4 and the sum 404, so the result is inf; for 0.001e-400 lead is -2 and
    // the sum -402, so it is 0.
    if (lead + exponent_rough > 0) return negative ? -kInf : kInf;
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != clean + n) return std::nullopt;
  return value;
}

std::optional<double> parse_number(std::string_view field, bool decimal_comma) {
  // Fast path: [sign] digits [. digits] [e [sign] digits], nothing else. Up
  // to 19 digits and a small exponent the value is one exact operation;
  // otherwise from_chars reads exactly this text (less a "+") as the rule
  // hands it on. Anything else, or a value out of range, goes the rule's way.
  const char* p = field.data();
  const char* end = p + field.size();
  const char* start = p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    // from_chars takes a leading minus but no plus.
    if (*p == '+') start = p + 1;
    ++p;
  }
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  while (p != end && is_digit(*p)) {
    // m may wrap past 19 digits, but is then not used; 19 nines still fit in 64 bits.
    m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
    ++digits;
  }
  bool comma = false;
  if (p != end && (*p == '.' || (decimal_comma && *p == ','))) {
    comma = *p == ',';
    ++p;
    while (p != end && is_digit(*p)) {
      m = m * 10 + static_cast<std::uint64_t>(*p++ - '0');
      ++digits;
      ++fraction;
    }
  }
  bool plain = digits > 0;
  int exponent = 0;
  if (plain && p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    const char* exp = p;
    while (p != end && is_digit(*p)) {
      exponent = std::min(exponent * 10 + (*p++ - '0'), 100000);
    }
    plain = p != exp;
    if (exponent_negative) exponent = -exponent;
  }
  if (plain && p == end) {
    if (digits <= 19) {
      // 12.5e3 gives m = 125, fraction = 1 and exponent = 3, thus 125 times 10^2. The sign goes on
      // afterwards, so -0 stays a negative zero.
      if (const auto v = exact_decimal(m, exponent - fraction)) return negative ? -*v : *v;
    }
    // from_chars knows only the point, so text with a decimal comma goes on to the rule.
    if (!comma) {
      double value = 0.0;
      const auto [ptr, ec] = std::from_chars(start, end, value);
      if (ec == std::errc() && ptr == end) return value;
    }
  }
  return parse_number_by_rule(field, decimal_comma);
}

// Tests the form alone: thirty nines pass here, though parse_whole finds no 64-bit value for them.
bool is_whole_number_text(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  s = strip_sign(s, negative);
  std::string digits;
  bool ok = true;
  std::size_t i = 0;
  return read_digits(s, i, digits, ok) > 0 && ok && i == s.size();
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  s = strip_sign(s, negative);
  std::string digits;
  bool ok = true;
  std::size_t i = 0;
  if (read_digits(s, i, digits, ok) == 0 || !ok || i != s.size()) return std::nullopt;
  // The sign goes back on before the conversion, because the lowest value, -9223372036854775808,
  // has no positive counterpart in 64 bits.
  if (negative) digits.insert(digits.begin(), '-');
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string plain(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision to_chars gives the fewest digits that read back as the same double; the
  // code below only places the point and the exponent.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos)) {
    if (c != '.') digits.push_back(c);
  }
  const int exp = std::stoi(std::string(sci.substr(epos + 1)));
  const int ndigits = static_cast<int>(digits.size());
  if (exp >= -4 && exp < 16) {
    const int decpt = exp + 1;
    // 0.00012 has exp -4 and decpt -3, so three zeros come between "0." and 12.
    if (decpt <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-decpt), '0');
      out += digits;
    } else if (decpt >= ndigits) {
      // 1500 has the digits 15 and decpt 4: two zeros are added, then ".0", giving 1500.0.
      out += digits;
      out.append(static_cast<std::size_t>(decpt - ndigits), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(decpt));
      out.push_back('.');
      out += digits.substr(static_cast<std::size_t>(decpt));
    }
    return out;
  }
  out.push_back(digits[0]);
  if (ndigits > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  // The exponent has a sign and at least two digits: 1e16 becomes 1e+16 and 1.5e-7 becomes
  // 1.5e-07.
  out += fmt::format("e{}{:02d}", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out;
}

std::string general(double value, int significant) {
  // fmt would write a nan with its sign bit set as "-nan".
  if (std::isnan(value)) return "nan";
  return fmt::format("{:.{}g}", value, significant);
}

std::string general4(double value) { return general(value, 4); }

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  return fmt::format("{:.{}f}", value, decimals);
}

// Groups the first run of digits and copies the rest, so -1234567.891 becomes -1,234,567.891, and
// text without digits, such as nan, is unchanged.
std::string group_thousands(std::string_view number_text) {
  std::size_t start = 0;
  while (start < number_text.size() && !is_digit(number_text[start])) ++start;
  std::size_t end = start;
  while (end < number_text.size() && is_digit(number_text[end])) ++end;
  std::string out(number_text.substr(0, start));
  const std::size_t n = end - start;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && (n - k) % 3 == 0) out.push_back(',');
    out.push_back(number_text[start + k]);
  }
  out += number_text.substr(end);
  return out;
}

std::string commas(std::int64_t value) { return group_thousands(std::to_string(value)); }

std::string fixed_commas(double value, int decimals) {
  return group_thousands(fixed(value, decimals));
}

std::size_t text_width(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character in UTF-8, so this counts code points.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Text wider than asked is returned whole, here and in rjust and center.
std::string ljust(std::string_view utf8, std::size_t width) {
  std::string out(utf8);
  const std::size_t w = text_width(utf8);
  if (w < width) out.append(width - w, ' ');
  return out;
}

std::string rjust(std::string_view utf8, std::size_t width) {
  const std::size_t w = text_width(utf8);
  std::string out;
  if (w < width) out.assign(width - w, ' ');
  out += utf8;
  return out;
}

std::string center(std::string_view utf8, std::size_t width) {
  const std::size_t w = text_width(utf8);
  // Also keeps the unsigned subtraction below from wrapping.
  if (w >= width) return std::string(utf8);
  const std::size_t spare = width - w;
  // An odd blank goes left when the width is odd and right when it is even: 2 characters in 5 get
  // 2 and 1, 1 character in 4 gets 1 and 2.
  const std::size_t left = spare / 2 + (spare & width & 1);
  std::string out(left, ' ');
  out += utf8;
  out.append(spare - left, ' ');
  return out;
}

std::string repeat(std::string_view text, std::size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace corvalen
