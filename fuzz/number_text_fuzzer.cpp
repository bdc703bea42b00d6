// The number-parsing rule and number text. Whatever the text, parsing ends
// with a value or nothing; a parsed value's plain text parses back to the
// same double; every number text is valid UTF-8 of the promised shape; the
// padding helpers count characters. The input is both a text to parse and,
// in its first eight bytes, a double of any bit pattern.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/number_text.h"
#include "fuzz_support.h"

using namespace corvalen;

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void check_texts_of(double value) {
  const std::string p = plain(value);
  const auto back = parse_number(p);
  fuzz::require(back.has_value(), "plain text does not parse", p);
  fuzz::require(same(*back, value), "plain text does not read back to the same double", p);
  if (std::isfinite(value)) {
    fuzz::require(p.find_first_of(".e") != std::string::npos, "plain text without a point or an exponent", p);
  }
  for (const std::string& t : {general4(value), fixed(value, 0), fixed(value, 4), fixed(value, 17), general(value, 1),
                               general(value, 17)}) {
    fuzz::require_utf8(t, "number text is not valid UTF-8");
    fuzz::require(parse_number(t).has_value(), "number text does not parse", t);
  }
  if (std::isfinite(value)) {
    const std::string f = fixed(value, 4);
    const std::string grouped = fixed_commas(value, 4);
    std::string ungrouped;
    for (char c : grouped) {
      if (c != ',') ungrouped += c;
    }
    fuzz::require(ungrouped == f, "grouped fixed text differs from the fixed text", grouped);
  }
  if (value >= -9.2e18 && value <= 9.2e18) {
    const auto whole = static_cast<std::int64_t>(value);
    const std::string c = commas(whole);
    std::string digits;
    for (char ch : c) {
      if (ch != ',') digits += ch;
    }
    fuzz::require(digits == std::to_string(whole), "comma-grouped digits differ", c);
  }
}

void check_parsing(std::string_view text) {
  const auto value = parse_number(text);
  const auto whole = parse_whole(text);
  const bool whole_text = is_whole_number_text(text);
  if (whole) {
    fuzz::require(whole_text, "a parsed whole number is not whole-number text", text);
    fuzz::require(value.has_value() && *value == static_cast<double>(*whole),
                  "a whole number parses to another real", text);
  }
  if (whole_text) fuzz::require(value.has_value(), "whole-number text is no real", text);
  if (value) check_texts_of(*value);
}

void check_padding(std::string_view raw, std::size_t width) {
  const std::string text = sanitize_utf8(raw);
  const std::size_t w = text_width(text);
  for (const std::string& padded : {ljust(text, width), rjust(text, width), center(text, width)}) {
    fuzz::require_utf8(padded, "padded text is not valid UTF-8");
    fuzz::require(text_width(padded) == std::max(w, width), "padded text of the wrong width", padded);
    fuzz::require(padded.find(text) != std::string::npos, "padding lost the text", padded);
  }
  fuzz::require(text_width(repeat(text, width % 8)) == w * (width % 8), "repeat of the wrong width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_parsing(text);
  fuzz::Cursor in(data, size);
  check_texts_of(in.real());
  check_padding(text, size == 0 ? 0 : data[size - 1] % 40);
  return 0;
}
