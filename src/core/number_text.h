// Number parsing and number text shared by every tool and report.
//
// The parsing rule: optional white space around the text, an optional sign,
// decimal digits with an optional fraction and exponent, or inf / infinity /
// nan in any letter case; a single underscore may stand between two digits;
// no thousands separator, no decimal comma.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"

namespace corvalen {

// A real by the parsing rule; nullopt when the text does not parse. With
// decimal_comma a comma stands for the decimal point. The one number parser
// of every tool and reader: plain decimals take a fast path that gives
// exactly the rule's double, and memory stays bounded whatever the text's
// length.
CORVALEN_API std::optional<double> parse_number(std::string_view text, bool decimal_comma = false);

// The rule alone, without the fast path: what the tests hold the fast paths to.
CORVALEN_API std::optional<double> parse_number_by_rule(std::string_view text, bool decimal_comma = false);

// Powers of ten that doubles hold exactly.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m * 10^e when both are exact in a double (m <= 2^53, |e| <= 22): one
// correctly rounded operation, as the rule's parse gives. nullopt otherwise.
inline std::optional<double> exact_decimal(std::uint64_t m, int e) {
  if (m > (std::uint64_t{1} << 53) || e < -22 || e > 22) return std::nullopt;
  const auto v = static_cast<double>(m);
  return e < 0 ? v / kExactPowersOfTen[-e] : v * kExactPowersOfTen[e];
}

// A whole number: optional sign and decimal digits (single underscores
// between digits), white space around allowed. nullopt when it does not
// parse or does not fit in 64 bits.
CORVALEN_API std::optional<std::int64_t> parse_whole(std::string_view text);

// True when the text is a whole number (any size), by the rule above.
CORVALEN_API bool is_whole_number_text(std::string_view text);

// Shortest text that reads back to the same double, always with a decimal
// point or an exponent: 100.0, 0.1, 1e-05, 1e+16, 1.5e+16, inf, -inf, nan.
CORVALEN_API std::string plain(double value);

// General format with 4 significant digits: 0.3281, 1.1e+04, 20, nan.
CORVALEN_API std::string general4(double value);

// General format with the given significant digits (C's %.Ng).
CORVALEN_API std::string general(double value, int significant);

// Fixed decimals, correctly rounded from the double: fixed(2.675, 2) == "2.67".
CORVALEN_API std::string fixed(double value, int decimals);

// Inserts a comma between every three digits of the whole part of a number
// text: "1234567" -> "1,234,567", "-1234.50" -> "-1,234.50".
CORVALEN_API std::string group_thousands(std::string_view number_text);

// Comma-grouped whole number: 1234567 -> "1,234,567".
CORVALEN_API std::string commas(std::int64_t value);

// Comma-grouped fixed decimals: fixed_commas(1234.5, 2) == "1,234.50".
CORVALEN_API std::string fixed_commas(double value, int decimals);

// ---- Text widths, counted in characters (code points), never bytes ----

// Number of code points in UTF-8 text.
CORVALEN_API std::size_t text_width(std::string_view utf8);

// Pads with blanks on the right (left-aligned) up to width characters.
// Longer text is returned whole.
CORVALEN_API std::string ljust(std::string_view utf8, std::size_t width);

// Pads with blanks on the left (right-aligned) up to width characters.
CORVALEN_API std::string rjust(std::string_view utf8, std::size_t width);

// Centres in width characters; where the spare is odd, the extra blank goes
// left when width is odd and right when it is even.
CORVALEN_API std::string center(std::string_view utf8, std::size_t width);

// The text repeated n times: repeat("═", 60).
CORVALEN_API std::string repeat(std::string_view text, std::size_t n);

}  // namespace corvalen
