// Calendar text shared by the date and time tools: reading the numeric
// fields of a typed date or time, and writing a date as YYYY-MM-DD.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"

namespace corvalen {

// Reads min_digits to max_digits ASCII digits at pos (as many as stand
// there, up to max_digits) and advances pos past them. nullopt, pos
// unchanged, when fewer than min_digits stand there.
CORVALEN_API std::optional<int> read_digits(std::string_view text, std::size_t& pos, int min_digits,
                                            int max_digits);

// Steps over the character c at pos; false, pos unchanged, when another stands there.
CORVALEN_API bool read_char(std::string_view text, std::size_t& pos, char c);

// Reads a date at pos: a four-digit year, "-", a month of one or two
// digits, "-", a day of one or two digits. nullopt when the text does not
// match there or the date does not exist (2025-02-29).
CORVALEN_API std::optional<std::chrono::year_month_day> read_date(std::string_view text, std::size_t& pos);

// Skips white space (Unicode white space included) at pos; returns how many bytes it skipped.
CORVALEN_API std::size_t skip_spaces(std::string_view text, std::size_t& pos);

// The date as YYYY-MM-DD, the year in four digits (0001-01-01).
CORVALEN_API std::string date_text(std::chrono::year_month_day date);

}  // namespace corvalen
