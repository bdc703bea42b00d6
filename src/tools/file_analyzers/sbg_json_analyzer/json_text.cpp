#include "sbg_json_analyzer/json_text.h"

#include <QChar>
#include <fmt/format.h>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen::sbg {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Printable as Python's str.isprintable sees it: no controls, format,
// surrogate, private-use or unassigned characters, no separators but the blank.
bool printable(char32_t cp) {
  if (cp == U' ') return true;
  switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return false;
    default: return true;
  }
}

}  // namespace

// The byte length of the first `longest` characters of s; npos when s is
// no longer than that.
std::size_t cut_point(std::string_view s, std::size_t longest) {
  if (s.size() <= longest) return std::string_view::npos;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_continuation_byte(s[i])) continue;
    if (chars == longest) return i;
    ++chars;
  }
  return std::string_view::npos;
}

// " (12,345 characters)" after a cut text.
std::string length_note(std::string_view s) { return " (" + commas(static_cast<std::int64_t>(text_width(s))) + " characters)"; }

// A text as the report shows it: whole, or its start, "…" and its length.
std::string shown_text(std::string_view s, std::size_t longest) {
  const std::size_t cut = cut_point(s, longest);
  if (cut == std::string_view::npos) return std::string(s);
  return std::string(s.substr(0, cut)) + "\u2026" + length_note(s);
}

// " (12 elements)" or " (12 members)" after a cut list or object.
std::string size_note(const JsonValue& v) {
  const std::size_t n = v.is_array() ? v.items().size() : v.members().size();
  const char* what = v.is_array() ? (n == 1 ? " element)" : " elements)") : (n == 1 ? " member)" : " members)");
  return " (" + commas(static_cast<std::int64_t>(n)) + what;
}

namespace {

// A text in nested form: in single quotes (double quotes when it holds a
// single quote and no double quote), backslash, the quote and characters
// that cannot be shown escaped. A cut text ends in "…" inside the quotes,
// its length after them.
void append_quoted(std::string& out, std::string_view whole) {
  const std::size_t cut = cut_point(whole);
  const std::string_view s = whole.substr(0, cut);
  const bool single = s.find('\'') != std::string_view::npos;
  const bool dbl = s.find('"') != std::string_view::npos;
  const char quote = single && !dbl ? '"' : '\'';
  out += quote;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t from = pos;
    const char32_t cp = next_code_point(s, pos);
    if (cp == static_cast<char32_t>(quote) || cp == U'\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == U'\n') {
      out += "\\n";
    } else if (cp == U'\r') {
      out += "\\r";
    } else if (cp == U'\t') {
      out += "\\t";
    } else if (!printable(cp)) {
      const auto code = static_cast<unsigned>(cp);
      out += code < 0x100 ? fmt::format("\\x{:02x}", code)
                          : code < 0x10000 ? fmt::format("\\u{:04x}", code) : fmt::format("\\U{:08x}", code);
    } else {
      out.append(s.substr(from, pos - from));
    }
  }
  if (cut != std::string_view::npos) out += "\u2026";
  out += quote;
  if (cut != std::string_view::npos) out += length_note(whole);
}

// Integers beyond 64 bits keep their digits; a number of thousands of
// digits is cut as a text is.
std::string digits_text(const std::string& digits) {
  const std::size_t cut = cut_point(digits);
  if (cut == std::string::npos) return digits;
  return digits.substr(0, cut) + "\u2026 (" + commas(static_cast<std::int64_t>(digits.size())) + " digits)";
}

// Writes a list's or an object's elements between its brackets, each by
// append_one, stopping with "…" before the element that would start past
// `budget` bytes of out; returns whether it stopped or an element was cut.
template <typename Elements, typename AppendOne>
bool append_elements(std::string& out, const Elements& elements, char open, char close, std::size_t budget,
                     AppendOne append_one) {
  out += open;
  bool cut = false;
  bool first = true;
  for (const auto& element : elements) {
    if (!first) out += ", ";
    first = false;
    if (out.size() >= budget) {
      out += "\u2026";
      cut = true;
      break;
    }
    cut = append_one(element) || cut;
  }
  out += close;
  return cut;
}

// Writes the value text of v. Lists and objects stop with "…" before the
// element that would start past `budget` bytes of out; returns whether one
// did.
bool append_value(std::string& out, const JsonValue& v, bool nested, std::size_t budget) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: out += "None"; return false;
    case JsonValue::Kind::Boolean: out += v.as_bool() ? "True" : "False"; return false;
    case JsonValue::Kind::Integer: out += v.is_big() ? digits_text(v.big_digits()) : std::to_string(v.as_int()); return false;
    case JsonValue::Kind::Real: out += plain(v.as_real()); return false;
    case JsonValue::Kind::Text:
      if (nested) {
        append_quoted(out, v.as_text());
      } else {
        out += shown_text(v.as_text());
      }
      return false;
    case JsonValue::Kind::Array:
      return append_elements(out, v.items(), '[', ']', budget,
                             [&](const JsonValue& item) { return append_value(out, item, true, budget); });
    case JsonValue::Kind::Object:
      return append_elements(out, v.members(), '{', '}', budget, [&](const JsonValue::Member& m) {
        append_quoted(out, m.key);
        out += ": ";
        return append_value(out, m.value, true, budget);
      });
  }
  return false;
}

}  // namespace

std::string value_text(const JsonValue& v) {
  std::string out;
  if (append_value(out, v, false, kLongestLabel)) out += size_note(v);
  return out;
}

}  // namespace corvalen::sbg
