// Reading point files: line trimming, field splitting, number parsing and
// the column statistics, shared by the streaming pass and the whole-file
// reading so both give the same figures.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/fields.h"
#include "ascii_xyz_viewer/messages.h"
#include "core/number_text.h"
#include "core/text.h"

namespace corvalen::xyz {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of a white-space code point starting at s[i], or 0.
std::size_t space_length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3) return 0;  // no white space starts otherwise
  std::size_t p = i;
  return is_space_code_point(next_code_point(s, p)) ? p - i : 0;
}

// Length of the white-space code point that ends just before end, or 0.
std::size_t trailing_space_length(std::string_view s, std::size_t end) {
  const auto c = static_cast<unsigned char>(s[end - 1]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  for (std::size_t back = 2; back <= 3 && back <= end; ++back) {
    if (space_length(s, end - back) == back) return back;
  }
  return 0;
}

void split_at(std::string_view text, char sep, std::vector<std::string_view>& fields, std::size_t max_fields) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    const void* hit = std::memchr(p, sep, static_cast<std::size_t>(end - p));
    if (hit == nullptr || fields.size() + 1 == max_fields) {
      fields.emplace_back(p, static_cast<std::size_t>(end - p));
      return;
    }
    const char* at = static_cast<const char*>(hit);
    fields.emplace_back(p, static_cast<std::size_t>(at - p));
    p = at + 1;
  }
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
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

}  // namespace

bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t bits = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    bits |= word;
  }
  for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
  return (bits & 0x8080808080808080ULL) == 0;
}

std::string_view trim_keeping(std::string_view raw, char keep) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && raw[begin] != keep) {
    const std::size_t n = space_length(raw, begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin && raw[end - 1] != keep) {
    const std::size_t n = trailing_space_length(raw, end);
    if (n == 0) break;
    end -= n;
  }
  return raw.substr(begin, end - begin);
}

bool split_raw(std::string_view raw, Separator sep, std::vector<std::string_view>& fields, std::size_t max_fields) {
  fields.clear();
  const std::string_view line = trim_keeping(raw, sep == '\t' ? '\t' : '\0');
  if (line.empty() || line.front() == '#') return false;
  if (sep) {
    split_at(line, *sep, fields, max_fields);
  } else if (is_ascii(line)) {
    const char* p = line.data();
    const char* stop = p + line.size();
    while (p < stop && fields.size() < max_fields) {
      const char* start = p;
      while (p < stop && !is_ascii_space(static_cast<unsigned char>(*p))) ++p;
      fields.emplace_back(start, static_cast<std::size_t>(p - start));
      while (p < stop && is_ascii_space(static_cast<unsigned char>(*p))) ++p;
    }
  } else {
    std::size_t i = 0;
    while (i < line.size() && fields.size() < max_fields) {
      const std::size_t start = i;
      while (i < line.size() && space_length(line, i) == 0) ++i;
      fields.push_back(line.substr(start, i - start));
      std::size_t n;
      while (i < line.size() && (n = space_length(line, i)) > 0) i += n;
    }
  }
  return true;
}

bool split_data_line(std::string_view raw, Separator sep, std::string& decoded,
                     std::vector<std::string_view>& fields) {
  if (is_ascii(raw)) return split_raw(raw, sep, fields);
  decoded = sanitize_utf8(raw);
  return split_raw(decoded, sep, fields);
}

std::string separator_name(Separator sep) {
  if (!sep) return "Whitespace";
  switch (*sep) {
    case ',': return "Comma";
    case ';': return "Semicolon";
    case '\t': return "Tab";
    default: return std::string(1, *sep);
  }
}

std::optional<double> parse_by_rule(std::string_view text, bool decimal_comma) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::string_view s = trim(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  if (iequals(s, "inf") || iequals(s, "infinity")) return negative ? -kInf : kInf;
  if (iequals(s, "nan")) return negative ? -kNaN : kNaN;

  // The significant digits (from the first non-zero one) are kept up to 800,
  // more than the 768 that can decide a double's rounding; a non-zero digit
  // beyond them is kept as a final 1, so the value rounds as the whole would.
  constexpr std::size_t kKept = 800;
  char digits[kKept + 1];
  std::size_t kept = 0;
  bool sticky = false;
  std::size_t index = 0;                                  // of the digit, int and fraction together
  std::size_t first_nonzero = std::string_view::npos;     // likewise
  auto take = [&](char c) {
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
  if (n_int + n_frac == 0) return std::nullopt;
  long long exponent = 0;        // saturated at 10^9
  long long exponent_rough = 0;  // the rule's: only sign and rough size
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    const std::size_t n_exp = read_digits(s, i, ok, [&](char c) {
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
  if (first_nonzero == std::string_view::npos) return negative ? -0.0 : 0.0;

  if (sticky) digits[kept++] = '1';
  // value = digits * 10^(n_int - first_nonzero - kept + exponent)
  const long long scale = static_cast<long long>(n_int) - static_cast<long long>(first_nonzero) -
                          static_cast<long long>(kept) + exponent;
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
    if (lead + exponent_rough > 0) return negative ? -kInf : kInf;
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != clean + n) return std::nullopt;
  return value;
}

std::optional<double> parse_field(std::string_view field, bool decimal_comma) {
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
    if (*p == '+') start = p + 1;
    ++p;
  }
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  while (p != end && is_digit(*p)) {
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
      if (const auto v = exact_decimal(m, exponent - fraction)) return negative ? -*v : *v;
    }
    if (!comma) {
      double value = 0.0;
      const auto [ptr, ec] = std::from_chars(start, end, value);
      if (ec == std::errc() && ptr == end) return value;
    }
  }
  return parse_by_rule(field, decimal_comma);
}

void ColumnAccumulator::merge(const ColumnAccumulator& later) {
  if (later.count_ == 0) return;
  if (count_ == 0) {
    *this = later;
    return;
  }
  count_ += later.count_;
  if (later.min_ < min_) min_ = later.min_;
  if (later.max_ > max_) max_ = later.max_;
  sum_.merge(later.sum_);
}

std::optional<ColumnStats> ColumnAccumulator::result() const {
  if (count_ == 0) return std::nullopt;
  const double mean = sum_.value() / static_cast<double>(count_);
  if (std::isnan(first_)) return ColumnStats{first_, first_, mean};
  return ColumnStats{min_, max_, mean};
}

}  // namespace corvalen::xyz

namespace corvalen {

std::pair<xyz::Rows, std::optional<std::string>> AsciiXYZTool::_read_file(const std::string& filepath,
                                                                          xyz::Separator sep,
                                                                          std::uint64_t skip) {
  LineReader reader(filepath, 1 << 20, xyz::kMaxLineBytes);
  if (!reader.ok()) return {{}, reader.error()};
  xyz::Rows rows;
  std::vector<std::string_view> fields;
  std::string decoded;
  std::string_view line;
  while (reader.next(line)) {
    if (reader.overlong()) return {{}, xyz::line_too_long(reader.line_count())};
    if (reader.line_count() == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (reader.line_count() <= skip) continue;
    if (!xyz::split_data_line(line, sep, decoded, fields)) continue;
    if (fields.size() > xyz::kMaxColumns) return {{}, xyz::line_too_wide(reader.line_count())};
    rows.emplace_back(fields.begin(), fields.end());
  }
  if (!reader.error().empty()) return {{}, reader.error()};
  return {std::move(rows), std::nullopt};
}

std::vector<std::optional<xyz::ColumnStats>> AsciiXYZTool::_column_stats(const xyz::Rows& rows, std::size_t n_cols,
                                                                         bool decimal_comma) {
  std::vector<xyz::ColumnAccumulator> columns(n_cols);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < std::min(row.size(), n_cols); ++i) {
      if (const auto value = xyz::parse_field(row[i], decimal_comma)) columns[i].add(*value);
    }
  }
  std::vector<std::optional<xyz::ColumnStats>> stats;
  stats.reserve(n_cols);
  for (const auto& c : columns) stats.push_back(c.result());
  return stats;
}

}  // namespace corvalen
