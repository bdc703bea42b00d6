/*
 * Reads dates and their parts out of typed text at a moving position, and writes dates back as
 * text. The readers advance pos only past what they accepted, so after a failure the caller can
 * try another form from the same place. read_date chains the two smaller readers on a copy of pos.
 */
#include "core/date_text.h"

#include <fmt/format.h>

#include "core/text.h"

namespace corvalen {

std::optional<int> read_digits(std::string_view text, std::size_t& pos, int min_digits, int max_digits) {
  std::size_t p = pos;
  int value = 0;
  int n = 0;
  while (n < max_digits && p < text.size() && text[p] >= '0' && text[p] <= '9') {
    // Up to nine digits always fit an int; keep max_digits within that.
    value = value * 10 + (text[p] - '0');
    ++p;
    ++n;
  }
  if (n < min_digits) return std::nullopt;
  pos = p;
  return value;
}

bool read_char(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

std::optional<std::chrono::year_month_day> read_date(std::string_view text, std::size_t& pos) {
  std::size_t p = pos;
  const auto y = read_digits(text, p, 4, 4);
  if (!y || !read_char(text, p, '-')) return std::nullopt;
  const auto m = read_digits(text, p, 1, 2);
  if (!m || !read_char(text, p, '-')) return std::nullopt;
  // Text after the day is left to the caller: "2025-1-234" gives day 23 with pos at the "4".
  const auto d = read_digits(text, p, 1, 2);
  if (!d) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*m)},
                                         std::chrono::day{static_cast<unsigned>(*d)}};
  // Year 0 is no calendar year here; ok() refuses months and days that do not exist.
  if (*y < 1 || !date.ok()) return std::nullopt;
  pos = p;
  return date;
}

std::size_t skip_spaces(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size()) {
    std::size_t p = pos;
    // Decoding moves p even when the character is no space, hence the copy.
    if (!is_space_code_point(next_code_point(text, p))) break;
    pos = p;
  }
  return pos - start;
}

std::string date_text(std::chrono::year_month_day date) {
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

}  // namespace corvalen
