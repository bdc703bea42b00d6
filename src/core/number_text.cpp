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

// Reads digits with single underscores between digits, appending the digits
// to out. Returns the number of digits read; sets ok=false on a stray '_'.
std::size_t read_digits(std::string_view s, std::size_t& i, std::string& out, bool& ok) {
  std::size_t n = 0;
  while (i < s.size()) {
    if (is_digit(s[i])) {
      out.push_back(s[i]);
      ++i;
      ++n;
    } else if (s[i] == '_') {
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

std::string_view strip_sign(std::string_view s, bool& negative) {
  negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  return s;
}

}  // namespace

std::optional<double> parse_number(std::string_view text) {
  std::string_view s = trim(text);
  bool negative = false;
  s = strip_sign(s, negative);
  if (s.empty()) return std::nullopt;
  if (iequals(s, "inf") || iequals(s, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (iequals(s, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN()
                    : std::numeric_limits<double>::quiet_NaN();
  }

  std::string clean;
  clean.reserve(s.size() + 1);
  if (negative) clean.push_back('-');
  bool ok = true;
  std::size_t i = 0;
  std::string int_digits;
  const std::size_t n_int = read_digits(s, i, int_digits, ok);
  clean += int_digits;
  if (!ok) return std::nullopt;
  std::size_t n_frac = 0;
  std::string frac_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    n_frac = read_digits(s, i, frac_digits, ok);
    if (!ok) return std::nullopt;
    clean.push_back('.');
    clean += frac_digits;
  }
  if (n_int + n_frac == 0) return std::nullopt;
  long long exp_value = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    std::string exp_text;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exp_text.push_back(s[i++]);
    std::string exp_digits;
    if (read_digits(s, i, exp_digits, ok) == 0 || !ok) return std::nullopt;
    exp_text += exp_digits;
    clean.push_back('e');
    clean += exp_text;
    // Only the sign and rough size matter for the out-of-range decision.
    exp_value = exp_digits.size() > 6 ? 10000000 : std::stoll(exp_digits);
    if (!exp_text.empty() && exp_text[0] == '-') exp_value = -exp_value;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0.0;
  const char* first = clean.data();
  const char* last = clean.data() + clean.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Decide overflow or underflow from the position of the first non-zero
    // digit: beyond the double range the value becomes inf, below it 0.
    long long lead = 0;
    const std::size_t nz = int_digits.find_first_not_of('0');
    if (nz != std::string::npos) {
      lead = static_cast<long long>(int_digits.size() - nz);
    } else {
      const std::size_t fz = frac_digits.find_first_not_of('0');
      if (fz == std::string::npos) return negative ? -0.0 : 0.0;
      lead = -static_cast<long long>(fz);
    }
    const bool overflow = lead + exp_value > 0;
    if (overflow) {
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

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
    if (decpt <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-decpt), '0');
      out += digits;
    } else if (decpt >= ndigits) {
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
  out += fmt::format("e{}{:02d}", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out;
}

std::string general(double value, int significant) {
  if (std::isnan(value)) return "nan";
  return fmt::format("{:.{}g}", value, significant);
}

std::string general4(double value) { return general(value, 4); }

std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return "nan";
  return fmt::format("{:.{}f}", value, decimals);
}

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
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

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
  if (w >= width) return std::string(utf8);
  const std::size_t spare = width - w;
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
