// Field splitting and number reading shared by the streaming pass, the
// delimiter detection and the whole-file reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_xyz_viewer.h"

namespace corvalen::xyz {

// ASCII bytes counted as white space by trimming and splitting.
constexpr bool is_ascii_space(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20); }

bool is_ascii(std::string_view s);

// Trims white space (Unicode white space included) from both ends, but
// never the byte `keep` (the tab of a tab-separated line; 0 for none). Works
// on raw bytes: undecodable bytes are never white space.
std::string_view trim_keeping(std::string_view raw, char keep);

// A trimmed line that is a comment: it begins with "#", "%" (las2txt's
// -header percent, MATLAB) or "//".
constexpr bool is_comment(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == '%' || trimmed.starts_with("//"));
}

// Splits a raw line as split_data_line does, without decoding it: the fields
// are views into raw, or into `unquoted` for a quoted field. A field whose
// first non-blank character is a double quote runs to the closing quote
// (delimiters and blanks inside it stay in the field, "" is one quote);
// anything after the closing quote up to the delimiter, blanks excepted, is
// kept after it. Quoted texts are appended to `unquoted`, whose capacity
// is grown first: when raw lies in `unquoted`, reserve room for raw's size
// beforehand. Undecodable bytes never split, so each field decoded alone
// equals the field of the decoded line. Stops after max_fields fields: a line
// of millions of fields is refused after its first 1,025.
bool split_raw(std::string_view raw, Separator sep, std::vector<std::string_view>& fields, std::string& unquoted,
               std::size_t max_fields = kMaxColumns + 1);

// A field's number by the number-parsing rule (parse_number), or the value of
// a non-finite word that C libraries print: "-nan(ind)", "nan(snan)",
// "-1.#IND", "1.#QNAN", "1.#INF" and the like (not-a-number, or an infinity
// for "#INF"). nullopt for text and for an empty field.
std::optional<double> field_number(std::string_view field, bool decimal_comma);

// What a field holds: a number (finite or not), nothing (an empty or blank
// field, or a quoted empty text: a missing value), or text.
enum class FieldKind : std::uint8_t { Text, Number, Missing };

// True when the field is empty or white space only.
bool is_blank(std::string_view field);

}  // namespace corvalen::xyz
