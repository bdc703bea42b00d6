// Reading point files: line classification, field splitting, number parsing
// and the running column statistics, shared by the streaming pass and the
// whole-file reading so both give the same figures.
#include <charconv>
#include <cmath>
#include <cstring>

#include "ascii_xyz_viewer.h"
#include "core/number_text.h"
#include "core/text.h"

namespace corvalen::xyz {
namespace {

// ASCII bytes counted as white space by trim and split_whitespace.
constexpr bool is_ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

struct AsciiSpaceTable {
  bool space[256] = {};
  constexpr AsciiSpaceTable() {
    for (int c = 0; c < 256; ++c) space[c] = is_ascii_space(static_cast<unsigned char>(c));
  }
  bool operator()(char c) const { return space[static_cast<unsigned char>(c)]; }
};
constexpr AsciiSpaceTable kSpace;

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

void split_at(std::string_view text, char sep, std::vector<std::string_view>& fields) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    const void* hit = std::memchr(p, sep, static_cast<std::size_t>(end - p));
    if (hit == nullptr) {
      fields.emplace_back(p, static_cast<std::size_t>(end - p));
      return;
    }
    const char* at = static_cast<const char*>(hit);
    fields.emplace_back(p, static_cast<std::size_t>(at - p));
    p = at + 1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool split_data_line(std::string_view raw, Separator sep, std::string& decoded,
                     std::vector<std::string_view>& fields) {
  fields.clear();
  if (!is_ascii(raw)) {
    // Rare: decode, then the Unicode-aware helpers (non-ASCII blanks count).
    decoded = sanitize_utf8(raw);
    const std::string_view line = trim(decoded);
    if (line.empty() || line.front() == '#') return false;
    if (sep) {
      split_at(line, *sep, fields);
    } else {
      const auto parts = split_whitespace(line);
      fields.assign(parts.begin(), parts.end());
    }
    return true;
  }
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && kSpace(raw[begin])) ++begin;
  while (end > begin && kSpace(raw[end - 1])) --end;
  if (begin == end || raw[begin] == '#') return false;
  const std::string_view line = raw.substr(begin, end - begin);
  if (sep) {
    split_at(line, *sep, fields);
    return true;
  }
  const char* p = line.data();
  const char* stop = p + line.size();
  while (p < stop) {
    const char* start = p;
    while (p < stop && !kSpace(*p)) ++p;
    fields.emplace_back(start, static_cast<std::size_t>(p - start));
    while (p < stop && kSpace(*p)) ++p;
  }
  return true;
}

std::optional<double> parse_field(std::string_view field) {
  // Fast path: [sign] digits [. digits] [e [sign] digits], nothing else. The
  // general rule hands exactly this text (less a "+") to from_chars, so the
  // result is the same double; anything else, or a value out of range, goes
  // the general way.
  const char* p = field.data();
  const char* end = p + field.size();
  const char* start = p;
  if (p != end && (*p == '+' || *p == '-')) {
    if (*p == '+') start = p + 1;
    ++p;
  }
  const char* digits = p;
  while (p != end && is_digit(*p)) ++p;
  std::size_t mantissa_digits = static_cast<std::size_t>(p - digits);
  if (p != end && *p == '.') {
    const char* frac = ++p;
    while (p != end && is_digit(*p)) ++p;
    mantissa_digits += static_cast<std::size_t>(p - frac);
  }
  bool plain = mantissa_digits > 0;
  if (plain && p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* exp = p;
    while (p != end && is_digit(*p)) ++p;
    plain = p != exp;
  }
  if (plain && p == end) {
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec == std::errc() && ptr == end) return value;
  }
  return parse_number(field);
}

void ColumnAccumulator::add(double value) {
  if (count_ == 0) {
    min_ = value;
    max_ = value;
  } else {
    if (value < min_) min_ = value;
    if (value > max_) max_ = value;
  }
  ++count_;
  const double t = sum_ + value;
  if (std::fabs(sum_) >= std::fabs(value)) {
    compensation_ += (sum_ - t) + value;
  } else {
    compensation_ += (value - t) + sum_;
  }
  sum_ = t;
}

std::optional<ColumnStats> ColumnAccumulator::result() const {
  if (count_ == 0) return std::nullopt;
  double total = sum_;
  if (compensation_ != 0.0 && std::isfinite(compensation_)) total += compensation_;
  return ColumnStats{min_, max_, total / static_cast<double>(count_)};
}

std::optional<std::string> scan_point_file(const std::string& path, const ScanOptions& options,
                                           PointFileSummary& summary, JobControl* job) {
  summary = PointFileSummary{};
  LineReader reader(path);
  reader.set_job(job);
  if (!reader.ok()) return reader.error();
  std::vector<ColumnAccumulator> columns;
  std::vector<std::string_view> fields;
  std::string decoded;
  std::string_view line;
  std::uint64_t headers = 0;
  while (reader.next(line)) {
    if (headers < options.skip) {
      ++headers;
      continue;
    }
    if (!split_data_line(line, options.sep, decoded, fields)) continue;
    const std::uint64_t row = summary.row_count++;
    if (fields.size() > columns.size()) columns.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto value = parse_field(fields[i]);
      if (!value) continue;
      columns[i].add(*value);
      // A flagged value is a number of the depth column, so that column
      // exists and has statistics: the whole-file rule flags the same rows.
      if (options.flag_depth && i == options.depth_col && std::fabs(*value) > options.threshold) {
        if (summary.flagged.size() < PointFileSummary::kListedFlags) {
          summary.flagged.push_back({row + options.skip + 1, *value});
        }
        ++summary.flagged_count;
      }
    }
    if (row < options.preview) summary.preview.emplace_back(fields.begin(), fields.end());
  }
  if (!reader.error().empty()) {
    summary = PointFileSummary{};
    return reader.error();
  }
  summary.column_count = columns.size();
  summary.stats.reserve(columns.size());
  for (const auto& c : columns) summary.stats.push_back(c.result());
  return std::nullopt;
}

}  // namespace corvalen::xyz
