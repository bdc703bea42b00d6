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
  // Without the cast a signed char of 0x80 or more would be negative and pass for ASCII.
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3) return 0;  // no white space starts otherwise
  std::size_t p = i;
  return is_space_code_point(next_code_point(s, p)) ? p - i : 0;
}

// Length of the white-space code point that ends just before end, or 0.
std::size_t trailing_space_length(std::string_view s, std::size_t end) {
  // end must be at least 1.
  const auto c = static_cast<unsigned char>(s[end - 1]);
  if (c < 0x80) return is_ascii_space(c) ? 1 : 0;
  // The lead bytes space_length accepts start sequences of two or three bytes, so only those
  // starts are tried. The match must end exactly at end: for E3 80 80 the try at 2 hits a
  // continuation byte and gives 0, the try at 3 fits.
  for (std::size_t back = 2; back <= 3 && back <= end; ++back) {
    if (space_length(s, end - back) == back) return back;
  }
  return 0;
}

// Neighbouring separators give empty fields: "1,,3," splits into "1", "", "3" and "". The last
// field allowed takes the rest of the line, separators included: with max_fields 2, "a,b,c" gives
// "a" and "b,c".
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

// Only a is lowered, so b must already be in lower case. The same holds for the prefix of
// istarts_with.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Splits a trimmed line holding a double quote (see split_raw).
void split_quoted(std::string_view line, Separator sep, std::vector<std::string_view>& fields, std::string& unquoted,
                  std::size_t max_fields) {
  // Fields are views into unquoted, so it must not reallocate while they are collected. The text
  // added is never longer than the line, which makes this one reservation enough.
  if (unquoted.capacity() < unquoted.size() + line.size()) unquoted.reserve(unquoted.size() + line.size());
  const std::size_t n = line.size();
  // The length of the delimiter at k: the separator, or a white-space code point.
  const auto delimiter = [&](std::size_t k) -> std::size_t {
    return sep ? (line[k] == *sep ? 1 : 0) : space_length(line, k);
  };
  std::size_t i = 0;
  while (fields.size() < max_fields) {
    // k looks past leading blanks for an opening quote while i keeps the start of the field, so an
    // unquoted field retains its blanks.
    std::size_t k = i;
    std::size_t blank = 0;
    while (k < n && delimiter(k) == 0 && (blank = space_length(line, k)) > 0) k += blank;
    if (k < n && line[k] == '"') {
      const std::size_t from = unquoted.size();
      // A doubled quote stands for one quote character, a single one closes the text. If no
      // closing quote comes, the field runs to the end of the line.
      for (++k; k < n; ++k) {
        if (line[k] != '"') {
          unquoted += line[k];
        } else if (k + 1 < n && line[k + 1] == '"') {
          unquoted += '"';
          ++k;
        } else {
          ++k;
          break;
        }
      }
      // Text between the closing quote and the next delimiter joins the field without its blanks:
      // with a comma as separator, "12" m gives 12m.
      while (k < n && delimiter(k) == 0) {
        if ((blank = space_length(line, k)) > 0) {
          k += blank;
        } else {
          unquoted += line[k++];
        }
      }
      fields.emplace_back(unquoted.data() + from, unquoted.size() - from);
    } else {
      while (k < n && delimiter(k) == 0) ++k;
      fields.push_back(line.substr(i, k - i));
    }
    if (k >= n) break;
    // A separator ends exactly one field, whereas a run of white space counts as a single
    // delimiter and leaves no empty fields.
    if (sep) {
      i = k + 1;  // a delimiter at the end leaves an empty last field
    } else {
      while (k < n && (blank = space_length(line, k)) > 0) k += blank;
      i = k;
    }
  }
}

bool istarts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// The non-finite words of C libraries beyond the rule's nan and inf:
// "nan(ind)", "nan(snan)", "nan(0x7ff8)" and the older "1.#INF",
// "1.#IND", "1.#QNAN", "1.#SNAN" (digits may follow: "-1.#IND00").
std::optional<double> non_finite_word(std::string_view field) {
  std::string_view s = trim(field);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // "nan(" itself ends in a bracket of the other kind, so a match has at least five characters and
  // size() - 5 cannot wrap. "nan()" passes with nothing between the brackets.
  if (istarts_with(s, "nan(") && s.back() == ')') {
    for (const char c : s.substr(4, s.size() - 5)) {
      if (!(is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    }
    return negative ? -kNaN : kNaN;
  }
  // At least one digit must stand before ".#".
  std::size_t i = 0;
  while (i < s.size() && is_digit(s[i])) ++i;
  if (i == 0 || !s.substr(i).starts_with(".#")) return std::nullopt;
  std::string_view word = s.substr(i + 2);
  std::size_t letters = 0;
  while (letters < word.size() && !is_digit(word[letters])) ++letters;
  // The word ends at its first digit and only digits may follow: "IND00" splits into "IND" and
  // "00", while "IND0x" is refused.
  for (const char c : word.substr(letters)) {
    if (!is_digit(c)) return std::nullopt;
  }
  word = word.substr(0, letters);
  if (iequals(word, "inf")) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    return negative ? -kInf : kInf;
  }
  if (iequals(word, "ind") || iequals(word, "qnan") || iequals(word, "snan")) return negative ? -kNaN : kNaN;
  return std::nullopt;
}

}  // namespace

// Collects the bits of all bytes and tests the top bit of each at the end. memcpy reads eight
// bytes at a time without needing an aligned pointer; the last few bytes go through one by one.
// Empty text counts as ASCII.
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
  // Trimming stops at keep even if it is white space. For tab-separated lines a tab at either end
  // marks an empty column: "\t5\t" stays whole and splits into three fields.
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

bool split_raw(std::string_view raw, Separator sep, std::vector<std::string_view>& fields, std::string& unquoted,
               std::size_t max_fields) {
  // Cleared first, so a blank or comment line returns false with no fields left from the line
  // before. The fields are views into raw or, for quoted text, into unquoted; both must stay
  // unchanged while the fields are in use.
  fields.clear();
  const std::string_view line = trim_keeping(raw, sep == '\t' ? '\t' : '\0');
  if (line.empty() || is_comment(line)) return false;
  // Quotes are looked for first because quoted text may contain the separator.
  if (std::memchr(line.data(), '"', line.size()) != nullptr) {
    split_quoted(line, sep, fields, unquoted, max_fields);
  } else if (sep) {
    split_at(line, *sep, fields, max_fields);
  } else if (is_ascii(line)) {
    // For ASCII bytes space_length comes down to is_ascii_space, so this loop splits as the one
    // below does, without decoding. The line is trimmed, so each pass starts on a field.
    const char* p = line.data();
    const char* stop = p + line.size();
    while (p < stop && fields.size() < max_fields) {
      const char* start = p;
      while (p < stop && !is_ascii_space(static_cast<unsigned char>(*p))) ++p;
      fields.emplace_back(start, static_cast<std::size_t>(p - start));
      while (p < stop && is_ascii_space(static_cast<unsigned char>(*p))) ++p;
    }
  } else {
    // Stepping one byte at a time through a longer character does no harm: its continuation bytes
    // are not lead bytes, so space_length gives 0 for them.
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
  // Fields from an earlier call may point into decoded and are invalid from here on.
  decoded.clear();
  if (is_ascii(raw)) return split_raw(raw, sep, fields, decoded);
  decoded = sanitize_utf8(raw);
  // Room for the quoted texts behind the line: the line's view stays put.
  const std::size_t n = decoded.size();
  decoded.reserve(2 * n);
  // The view is taken after reserve, which may move the text. With n = 100 the capacity is at
  // least 200, so split_quoted finds room for its 100 extra bytes and does not reallocate under
  // the line.
  return split_raw(std::string_view(decoded.data(), n), sep, fields, decoded);
}

bool is_blank(std::string_view field) { return trim_keeping(field, '\0').empty(); }

std::optional<double> field_number(std::string_view field, bool decimal_comma) {
  if (auto v = parse_number(field, decimal_comma)) return v;
  // Reached only when parse_number refuses the field. Infinity and NaN come back as values;
  // nullopt means the field is no number in either reading.
  return non_finite_word(field);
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

void ColumnAccumulator::merge(const ColumnAccumulator& later) {
  // These two are added before the early return, since a part with no counted values can still
  // have missing or non-finite ones.
  missing_ += later.missing_;
  non_finite_ += later.non_finite_;
  if (later.count_ == 0) return;
  count_ += later.count_;
  if (later.min_ < min_) min_ = later.min_;
  if (later.max_ > max_) max_ = later.max_;
  sum_.merge(later.sum_);
}

std::optional<ColumnStats> ColumnAccumulator::result() const {
  if (count_ == 0) return std::nullopt;
  const auto count = static_cast<double>(count_);
  double mean = sum_.value() / count;
  if (std::isinf(mean)) {
    // Finite values whose total is beyond the double range: divide the
    // total scaled down, then scale back.
    constexpr int kScale = 128;
    // Two values of 1.5e308 add up to infinity; scaled down by 2^128 the total stays finite, and
    // the mean scales back to 1.5e308.
    mean = std::ldexp(sum_.value(kScale) / count, kScale);
  }
  return ColumnStats{min_, max_, mean};
}

}  // namespace corvalen::xyz

namespace corvalen {

// Returns either rows or an error text: on any failure the rows read so far are dropped and an
// empty set comes back.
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
    // Tested before the skip, so an overlong line ends the reading even among the lines to be
    // skipped.
    if (reader.overlong()) return {{}, xyz::line_too_long(reader.line_count())};
    // skip is held against the reader's line count, not against the rows kept, so blank and
    // comment lines use it up too.
    if (reader.line_count() <= skip) continue;
    if (!xyz::split_data_line(line, sep, decoded, fields)) continue;
    if (fields.size() > xyz::kMaxColumns) return {{}, xyz::line_too_wide(reader.line_count())};
    rows.emplace_back(fields.begin(), fields.end());
  }
  // The loop also ends when reading fails, so the error must be checked before the rows are handed
  // out.
  if (!reader.error().empty()) return {{}, reader.error()};
  return {std::move(rows), std::nullopt};
}

std::vector<std::optional<xyz::ColumnStats>> AsciiXYZTool::_column_stats(const xyz::Rows& rows, std::size_t n_cols,
                                                                         bool decimal_comma) {
  std::vector<xyz::ColumnAccumulator> columns(n_cols);
  for (const auto& row : rows) {
    // Rows may differ in length: a short row adds to its first columns only, and fields beyond
    // n_cols are ignored.
    for (std::size_t i = 0; i < std::min(row.size(), n_cols); ++i) {
      // Text that is not a number is passed over. A column in which nothing was counted still
      // keeps its place in the result, as nullopt.
      if (const auto value = xyz::field_number(row[i], decimal_comma)) columns[i].add(*value);
    }
  }
  std::vector<std::optional<xyz::ColumnStats>> stats;
  stats.reserve(n_cols);
  for (const auto& c : columns) stats.push_back(c.result());
  return stats;
}

}  // namespace corvalen
