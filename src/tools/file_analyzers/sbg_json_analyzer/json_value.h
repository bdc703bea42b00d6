// A decoded JSON value that keeps what the SBG report needs and a general
// decoder loses: objects keep the key order of the file, integers and reals
// stay distinct, and integers too large for 64 bits keep their digits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace corvalen::sbg {

class JsonValue {
 public:
  enum class Kind { Null, Boolean, Integer, Real, Text, Array, Object };
  struct Member;
  using Array = std::vector<JsonValue>;
  using Object = std::vector<Member>;  // file order, keys unique

  JsonValue() = default;
  static JsonValue boolean(bool b);
  static JsonValue integer(std::int64_t i);
  // An integer beyond 64 bits, as its decimal digits (with "-" when negative).
  static JsonValue big_integer(std::string digits);
  static JsonValue real(double d);
  static JsonValue text(std::string s);
  // A text that stays where it stands in a decoded document's buffer (held
  // by doc): a long text is not copied.
  static JsonValue text_in(std::shared_ptr<const std::string> doc, std::string_view s);
  // Overloads rather than default arguments: Member is still incomplete here.
  static JsonValue array();
  static JsonValue array(Array items);
  static JsonValue object();
  static JsonValue object(Object members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_boolean() const { return kind_ == Kind::Boolean; }
  bool is_integer() const { return kind_ == Kind::Integer; }
  bool is_real() const { return kind_ == Kind::Real; }
  bool is_text() const { return kind_ == Kind::Text; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }
  // True for a text equal to s.
  bool is_text(std::string_view s) const { return is_text() && as_text() == s; }

  bool as_bool() const { return std::get<bool>(data_); }
  // An integer that fits in 64 bits (is_big() is false).
  bool is_big() const { return kind_ == Kind::Integer && std::holds_alternative<std::string>(data_); }
  std::int64_t as_int() const { return std::get<std::int64_t>(data_); }
  const std::string& big_digits() const { return std::get<std::string>(data_); }
  double as_real() const { return std::get<double>(data_); }
  std::string_view as_text() const {
    if (const auto* shared = std::get_if<SharedText>(&data_)) return shared->view;
    return std::get<std::string>(data_);
  }
  const Array& items() const { return std::get<Array>(data_); }
  Array& items() { return std::get<Array>(data_); }
  const Object& members() const { return std::get<Object>(data_); }
  Object& members() { return std::get<Object>(data_); }

  // The member of an object under key; nullptr when missing or not an object.
  const JsonValue* find(std::string_view key) const;

  // Null, false, zero, and empty text, array or object.
  bool is_empty() const;

  // "null", "boolean", "number", "text", "array" or "object".
  const char* kind_name() const;

 private:
  struct SharedText {
    std::shared_ptr<const std::string> doc;
    std::string_view view;
  };
  // Texts and the digits of big integers share the string alternative.
  using Data = std::variant<std::monostate, bool, std::int64_t, double, std::string, Array, Object, SharedText>;
  JsonValue(Kind kind, Data data);

  Kind kind_ = Kind::Null;
  Data data_;
};

struct JsonValue::Member {
  std::string key;
  JsonValue value;
};

// Decodes one JSON document held in UTF-8 text. Beyond standard JSON it
// accepts NaN, Infinity and -Infinity as reals, skips a byte-order mark at
// the start, and reads a \u escape of a lone surrogate (high or low) as
// U+FFFD, so that every decoded text is valid UTF-8. A syntax error throws
// JsonSyntaxError with what was expected and where: "Expecting ',' or '}'
// after a member: line 3 column 5 (char 42)" (line and column count from
// 1, the position from 0, all in characters after the byte-order mark; CR
// LF counts as one).
JsonValue parse_json(std::string_view text);

// parse_json without a copy of the text: decodes in place, using `text`
// up. `original` gives the text again, unchanged; it is called only when
// the first reading fails (to locate a syntax error, or to read numbers
// beyond the double range).
JsonValue parse_json_in_place(std::string& text, const std::function<std::string()>& original);

class JsonSyntaxError : public std::exception {
 public:
  explicit JsonSyntaxError(std::string description) : description_(std::move(description)) {}
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

}  // namespace corvalen::sbg
