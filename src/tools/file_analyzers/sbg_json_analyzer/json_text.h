// Any JSON value as text, as the SBG report shows it: a text whole or cut,
// and a value in the nested form of the report (value_text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sbg_json_analyzer/json_value.h"

namespace corvalen::sbg {

// Longer texts are cut in the report: a text of megabytes is no reading
// matter, and the report of it would take several times its size.
inline constexpr std::size_t kLongestText = 4096;
// Labels are made of keys, each cut as a text; a path of many of them is
// cut as a whole beyond this length, and so is a list or object, element
// by element.
inline constexpr std::size_t kLongestLabel = 4 * kLongestText;

// The byte length of the first `longest` characters of s; npos when s is
// no longer than that.
std::size_t cut_point(std::string_view s, std::size_t longest = kLongestText);
// " (12,345 characters)" after a cut text.
std::string length_note(std::string_view s);
// A text as the report shows it: whole, or its start, "…" and its length.
std::string shown_text(std::string_view s, std::size_t longest = kLongestText);
// " (12 elements)" or " (12 members)" after a cut list or object.
std::string size_note(const JsonValue& v);

// A value as the report writes it: texts unchanged, True/False/None,
// integers in digits, reals in plain number text (2.0, 1e-05, nan), arrays
// and objects in nested form with quoted texts: {'a': 1, 'b': [1, 'x']}.
// Texts and digits past 4,096 characters, and lists and objects past
// 16,384 bytes, are cut with "…" and their length: "abc… (10,000 characters)".
std::string value_text(const JsonValue& v);

}  // namespace corvalen::sbg
