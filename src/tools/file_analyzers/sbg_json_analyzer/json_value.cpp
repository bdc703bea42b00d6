#include "sbg_json_analyzer/json_value.h"

#include <fmt/format.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cctype>
#include <functional>
#include <charconv>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen::sbg {

// ---- JsonValue ----

JsonValue::JsonValue(Kind kind, Data data) : kind_(kind), data_(std::move(data)) {}

JsonValue JsonValue::boolean(bool b) { return {Kind::Boolean, b}; }
JsonValue JsonValue::integer(std::int64_t i) { return {Kind::Integer, i}; }
JsonValue JsonValue::big_integer(std::string digits) { return {Kind::Integer, std::move(digits)}; }
JsonValue JsonValue::real(double d) { return {Kind::Real, d}; }
JsonValue JsonValue::text(std::string s) { return {Kind::Text, std::move(s)}; }
JsonValue JsonValue::text_in(std::shared_ptr<const std::string> doc, std::string_view s) {
  return {Kind::Text, SharedText{std::move(doc), s}};
}
JsonValue JsonValue::array() { return array(Array{}); }
JsonValue JsonValue::array(Array items) { return {Kind::Array, std::move(items)}; }
JsonValue JsonValue::object() { return object(Object{}); }
JsonValue JsonValue::object(Object members) { return {Kind::Object, std::move(members)}; }

const JsonValue* JsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const Member& m : members()) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

bool JsonValue::is_empty() const {
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Boolean: return !as_bool();
    case Kind::Integer: return !is_big() && as_int() == 0;
    case Kind::Real: return as_real() == 0.0;
    case Kind::Text: return as_text().empty();
    case Kind::Array: return items().empty();
    case Kind::Object: return members().empty();
  }
  return true;
}

const char* JsonValue::kind_name() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    case Kind::Integer:
    case Kind::Real: return "number";
    case Kind::Text: return "text";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "value";
}

// ---- Decoder ----

namespace {

// Deeper documents are refused rather than risking the stack in the
// recursive parser and in the report.
constexpr std::size_t kMaxDepth = 1000;
// Objects with more members than this find repeated keys through an index.
constexpr std::size_t kIndexFrom = 16;

constexpr unsigned kFlags =
    rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseNanAndInfFlag;

// Signs and the decimal point, the characters of a number besides digits and e.
bool is_number_char(char c) { return c == '+' || c == '-' || c == '.'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view t) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i < t.size() && t[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size();
}

// The reader refuses numbers beyond the double range (1e400, or an integer
// of 310 digits). From `from` on, every number outside texts is replaced
// by a 0 of the same length, its text kept under its offset; the builder
// puts the text back.
void patch_numbers(std::string& s, std::size_t from, std::map<std::size_t, std::string>& kept) {
  bool in_text = false;
  std::size_t i = from;
  while (i < s.size()) {
    const char c = s[i];
    if (in_text) {
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '"') in_text = false;
      ++i;
      continue;
    }
    if (c == '"') {
      in_text = true;
      ++i;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i;
      while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == 'e' || s[j] == 'E' || is_number_char(s[j]))) ++j;
      const std::string_view token(s.data() + i, j - i);
      if (is_json_number(token)) {
        kept[i] = std::string(token);
        s[i] = '0';
        std::fill(s.begin() + static_cast<std::ptrdiff_t>(i) + 1, s.begin() + static_cast<std::ptrdiff_t>(j), ' ');
      }
      i = j;
      continue;
    }
    ++i;
  }
}

JsonValue number_value(std::string_view t) {
  if (t == "NaN" || t == "Infinity" || t == "-Infinity") return JsonValue::real(*parse_number(t));
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (t.find_first_of(".eE") != std::string_view::npos) {
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec == std::errc() && ptr == last) return JsonValue::real(d);
    // Beyond the double range: inf or 0, as the parsing rule decides.
    return JsonValue::real(parse_number(t).value_or(0.0));
  }
  std::int64_t i = 0;
  const auto [ptr, ec] = std::from_chars(first, last, i);
  if (ec == std::errc() && ptr == last) return JsonValue::integer(i);
  return JsonValue::big_integer(std::string(t));
}

class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
 public:
  Builder(const std::shared_ptr<std::string>& doc, const std::map<std::size_t, std::string>& kept)
      : doc_(doc), base_(doc->data()), kept_(kept) {}

  bool Null() { return put(JsonValue()); }
  bool Bool(bool b) { return put(JsonValue::boolean(b)); }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    // A long text stays in the document's buffer rather than being held twice.
    if (n >= kSharedFrom) return put(JsonValue::text_in(doc_, std::string_view(s, n)));
    return put(JsonValue::text(std::string(s, n)));
  }

  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    // In-situ parsing hands out the number where it stands in the text.
    const std::size_t offset = static_cast<std::size_t>(s - base_);
    std::string_view t(s, n);
    if (!kept_.empty()) {
      if (auto it = kept_.find(offset); it != kept_.end()) t = it->second;
    }
    // The reader also takes Inf, -Inf and -NaN; only NaN, Infinity and
    // -Infinity are accepted.
    const std::string_view unsigned_part = t.substr(!t.empty() && t[0] == '-' ? 1 : 0);
    if (!unsigned_part.empty() && (unsigned_part[0] == 'I' || unsigned_part[0] == 'N') && t != "NaN" &&
        t != "Infinity" && t != "-Infinity") {
      bad_literal_ = true;
      return false;
    }
    return put(number_value(t));
  }

  bool StartObject() { return open(JsonValue::object()); }
  bool StartArray() { return open(JsonValue::array()); }

  bool Key(const char* s, rapidjson::SizeType n, bool) {
    Frame& f = stack_.back();
    f.key.assign(s, n);
    f.repeated = find_member(f);
    return true;
  }

  bool EndObject(rapidjson::SizeType) { return close(); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  bool too_deep() const { return too_deep_; }
  bool bad_literal() const { return bad_literal_; }
  JsonValue take_root() { return std::move(root_); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  static constexpr std::size_t kSharedFrom = 4096;

  struct Frame {
    JsonValue value;
    std::string key;              // of the member being read
    std::size_t repeated = kNone;  // index of the earlier member with that key
    std::unordered_map<std::string, std::size_t> index;
  };

  bool open(JsonValue v) {
    if (stack_.size() >= kMaxDepth) {
      too_deep_ = true;
      return false;
    }
    stack_.push_back(Frame{std::move(v), {}, kNone, {}});
    return true;
  }

  bool close() {
    JsonValue v = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(v));
  }

  // A repeated key keeps its first place and takes the last value.
  std::size_t find_member(Frame& f) {
    const auto& m = f.value.members();
    if (m.size() < kIndexFrom) {
      for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i].key == f.key) return i;
      }
      return kNone;
    }
    if (f.index.empty()) {
      for (std::size_t i = 0; i < m.size(); ++i) f.index.emplace(m[i].key, i);
    }
    const auto [it, inserted] = f.index.try_emplace(f.key, m.size());
    return inserted ? kNone : it->second;
  }

  bool put(JsonValue v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return true;
    }
    Frame& f = stack_.back();
    if (f.value.is_array()) {
      f.value.items().push_back(std::move(v));
    } else if (f.repeated != kNone) {
      f.value.members()[f.repeated].value = std::move(v);
    } else {
      f.value.members().push_back({std::move(f.key), std::move(v)});
    }
    return true;
  }

  std::shared_ptr<const std::string> doc_;
  const char* base_;
  const std::map<std::size_t, std::string>& kept_;
  std::vector<Frame> stack_;
  JsonValue root_;
  bool too_deep_ = false;
  bool bad_literal_ = false;
};

// "what: line L column C (char P)" for a byte offset into text.
std::string located(std::string_view text, std::string_view what, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1, chars = 0, pos = 0;
  while (pos < offset) {
    const char c = text[pos];
    if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      ++pos;  // CR LF is one line end
      continue;
    }
    if (c == '\n' || c == '\r') {
      ++line;
      column = 1;
      ++pos;
    } else {
      next_code_point(text, pos);
      ++column;
    }
    ++chars;
  }
  return fmt::format("{}: line {} column {} (char {})", what, line, column, chars);
}

std::string expected(rapidjson::ParseErrorCode code) {
  using namespace rapidjson;
  switch (code) {
    case kParseErrorDocumentEmpty: return "Expecting a value, found the end of the file";
    case kParseErrorDocumentRootNotSingular: return "Expecting the end of the file after the JSON value";
    case kParseErrorValueInvalid: return "Expecting a value";
    case kParseErrorObjectMissName: return "Expecting a member name in double quotes";
    case kParseErrorObjectMissColon: return "Expecting ':' after the member name";
    case kParseErrorObjectMissCommaOrCurlyBracket: return "Expecting ',' or '}' after a member";
    case kParseErrorArrayMissCommaOrSquareBracket: return "Expecting ',' or ']' after an element";
    case kParseErrorStringUnicodeEscapeInvalidHex: return "Expecting four hexadecimal digits after \\u";
    case kParseErrorStringUnicodeSurrogateInvalid: return "Expecting a valid surrogate pair of \\u escapes";
    case kParseErrorStringEscapeInvalid: return "Expecting a valid escape after '\\'";
    case kParseErrorStringMissQuotationMark: return "Expecting '\"' to close the text";
    case kParseErrorStringInvalidEncoding: return "Expecting an escape in place of the control character";
    case kParseErrorNumberMissFraction: return "Expecting a digit after the decimal point";
    case kParseErrorNumberMissExponent: return "Expecting a digit in the exponent";
    default: return std::string("Expecting valid JSON (") + GetParseError_En(code) + ")";
  }
}

// One reading of a text in place: the document, or what went wrong where.
struct Attempt {
  std::optional<JsonValue> root;
  rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
  std::size_t offset = 0;
  bool too_deep = false;
  bool bad_literal = false;
};

Attempt read_in_place(const std::shared_ptr<std::string>& doc, const std::map<std::size_t, std::string>& kept) {
  std::string& text = *doc;
  // The reader stops at a NUL character as at the end of the text; the
  // string's own terminator ends it.
  rapidjson::InsituStringStream stream(text.data());
  Builder builder(doc, kept);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  Attempt attempt;
  if (result && stream.Tell() >= text.size()) {
    attempt.root = builder.take_root();
  } else if (result) {
    attempt.code = rapidjson::kParseErrorDocumentRootNotSingular;
    attempt.offset = stream.Tell();
  } else {
    attempt.code = result.Code();
    attempt.offset = result.Offset();
    attempt.too_deep = builder.too_deep();
    attempt.bad_literal = builder.bad_literal();
  }
  return attempt;
}

// What went wrong where, for a failed reading of `text`.
std::string fault(std::string_view text, const Attempt& attempt) {
  const rapidjson::ParseErrorCode code = attempt.code;
  const std::size_t offset = attempt.offset;
  if (code == rapidjson::kParseErrorTermination && attempt.too_deep) {
    return located(text, fmt::format("Expecting at most {} levels of nested arrays and objects", kMaxDepth),
                   offset == 0 ? 0 : offset - 1);
  }
  std::size_t where = offset;
  const char at = offset < text.size() ? text[offset] : '"';
  if (code == rapidjson::kParseErrorTermination && attempt.bad_literal) {
    return located(text, expected(rapidjson::kParseErrorValueInvalid), where);
  }
  if ((code == rapidjson::kParseErrorStringEscapeInvalid || code == rapidjson::kParseErrorStringMissQuotationMark) &&
      static_cast<unsigned char>(at) < 0x20) {
    // The reader reports a raw control character (NUL included) as a bad
    // escape or an unclosed text.
    return located(text, expected(rapidjson::kParseErrorStringInvalidEncoding), where);
  }
  // A misspelt literal is reported where it starts, not where it went wrong.
  if (code == rapidjson::kParseErrorValueInvalid) {
    while (where > 0 &&
           (std::isalnum(static_cast<unsigned char>(text[where - 1])) || is_number_char(text[where - 1]))) {
      --where;
    }
  }
  return located(text, expected(code), where);
}

void drop_byte_order_mark(std::string& text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \uXXXX escape starting at i, or -1.
long escaped_unit(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hex_value(s[k]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

// A \u escape of a surrogate that is not part of a high-low pair names no
// character: it becomes \ufffd, of the same length, so that positions in
// the text stay as they were. The reader would refuse a lone high surrogate
// and write a lone low one as bytes that are not UTF-8. Backslashes outside
// texts are faults either way, so texts need not be told apart here.
void mend_lone_surrogates(std::string& s) {
  std::size_t i = s.find('\\');
  while (i != std::string::npos) {
    const long unit = escaped_unit(s, i);
    std::size_t next = i + 2;  // past any other escape, "\\" included
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      const long low = escaped_unit(s, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        next = i + 12;
      } else {
        s.replace(i + 2, 4, "fffd");
        next = i + 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      s.replace(i + 2, 4, "fffd");
      next = i + 6;
    } else if (unit >= 0) {
      next = i + 6;
    }
    i = next < s.size() ? s.find('\\', next) : std::string::npos;
  }
}

}  // namespace

JsonValue parse_json(std::string_view text) {
  std::string buffer(text);
  return parse_json_in_place(buffer, [text] { return std::string(text); });
}

JsonValue parse_json_in_place(std::string& text, const std::function<std::string()>& original) {
  // The decoded document may keep its long texts in this buffer.
  auto doc = std::make_shared<std::string>(std::move(text));
  std::string().swap(text);
  // JSON readers may ignore a byte-order mark, and Windows editors write one.
  drop_byte_order_mark(*doc);
  mend_lone_surrogates(*doc);
  std::map<std::size_t, std::string> kept;
  bool patched = false;
  for (;;) {
    Attempt attempt = read_in_place(doc, kept);
    if (attempt.root) return std::move(*attempt.root);

    // The reading overwrote the texts it decoded: the fault is located in
    // the text as it came, read again once the overwritten one is let go.
    doc.reset();
    std::string source = original();
    drop_byte_order_mark(source);
    if (attempt.code == rapidjson::kParseErrorNumberTooBig && !patched) {
      doc = std::make_shared<std::string>(std::move(source));
      mend_lone_surrogates(*doc);
      patch_numbers(*doc, attempt.offset, kept);
      patched = true;
      continue;
    }
    throw JsonSyntaxError(fault(source, attempt));
  }
}

}  // namespace corvalen::sbg
