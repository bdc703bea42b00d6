// The JSON decoder behind the SBG analyzer: key order, repeated keys,
// integers against reals, the non-standard literals, and fault descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text.h"
#include "sbg_json_analyzer.h"
#include "support/test_support.h"

namespace corvalen::sbg {
namespace {

// Checks the JSON decoder through what it returns and through the exact text of its faults.
// Documents are decoded by parse_json and then inspected through members, items, find and the
// typed accessors; value_text shows how decoded numbers print. Broken documents go through
// syntax_error, which turns the thrown JsonSyntaxError into its message. The later tests cover
// parse_json_in_place, which decodes inside the caller's buffer and asks a callback for the
// original text when that is needed again.
std::vector<std::string> keys(const JsonValue& v) {
  std::vector<std::string> out;
  for (const auto& m : v.members()) out.push_back(m.key);
  return out;
}

// Gives the full message, so the tables below pin the wording as well as the line, column and
// character offset.
std::string syntax_error(std::string_view text) {
  return corvalen::testing::message_of<JsonSyntaxError>([&] { parse_json(text); });
}

TEST(SbgJson, ObjectsKeepFileOrder) {
  const JsonValue v = parse_json(R"({"zeta": 1, "alpha": {"b": 2, "a": 3}, "mid": []})");
  EXPECT_EQ(keys(v), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_EQ(keys(*v.find("alpha")), (std::vector<std::string>{"b", "a"}));
}

TEST(SbgJson, RepeatedKeyKeepsFirstPlaceAndTakesLastValue) {
  const JsonValue v = parse_json(R"({"a": 1, "b": 2, "a": "last", "c": 3})");
  EXPECT_EQ(keys(v), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(v.find("a")->as_text(), "last");

  // Large objects find repeated keys through an index: the same rule holds.
  std::string big = "{";
  for (int i = 0; i < 40; ++i) big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  // The object is written with 43 members, but k3 and k39 repeat earlier names, so 41 remain. k3
  // stays at index 3 with its new text, k39 at index 39 becomes null, and "end" follows at index
  // 40.
  big += "\"k3\": \"again\", \"k39\": null, \"end\": true}";
  const JsonValue w = parse_json(big);
  ASSERT_EQ(w.members().size(), 41u);
  EXPECT_EQ(w.members()[3].key, "k3");
  EXPECT_EQ(w.members()[3].value.as_text(), "again");
  EXPECT_TRUE(w.members()[39].value.is_null());
  EXPECT_EQ(w.members()[40].key, "end");
}

TEST(SbgJson, IntegersAndRealsStayDistinct) {
  // A decimal point or an exponent makes a number real, even when its value is whole: 1e2 is the
  // real 100.0. The last two entries are the limits of a signed 64-bit integer and must still be
  // plain integers.
  const JsonValue v = parse_json("[1, 1.0, 1e2, 1E-2, -0, -0.0, 0, 9223372036854775807, -9223372036854775808]");
  const auto& a = v.items();
  EXPECT_TRUE(a[0].is_integer());
  EXPECT_EQ(a[0].as_int(), 1);
  EXPECT_TRUE(a[1].is_real());
  EXPECT_TRUE(a[2].is_real());
  EXPECT_EQ(a[2].as_real(), 100.0);
  EXPECT_EQ(a[3].as_real(), 0.01);
  EXPECT_TRUE(a[4].is_integer());
  EXPECT_EQ(a[4].as_int(), 0);
  EXPECT_TRUE(a[5].is_real());
  // Comparing with 0.0 would not tell the two zeros apart, since -0.0 == 0.0; only the sign bit
  // shows that the minus survived.
  EXPECT_TRUE(std::signbit(a[5].as_real()));
  EXPECT_EQ(a[7].as_int(), INT64_MAX);
  EXPECT_EQ(a[8].as_int(), INT64_MIN);
  EXPECT_FALSE(a[8].is_big());
}

TEST(SbgJson, IntegersBeyond64BitsKeepTheirDigits) {
  const std::string huge(400, '7');  // beyond the double range too
  // The first entry is one more than INT64_MAX, the smallest positive integer that no longer fits.
  // Reals out of range become infinities or 0.0 instead of faults. The quoted entry looks like an
  // oversized number and holds an escaped quote, so handling of such numbers must leave the inside
  // of texts alone.
  const JsonValue v = parse_json("[9223372036854775808, -123456789012345678901234567890, " + huge +
                                 ", 1e400, -1e400, 1e-400, \"1e999 \\\" 5\", 2]");
  const auto& a = v.items();
  ASSERT_EQ(a.size(), 8u);
  EXPECT_TRUE(a[0].is_big());
  EXPECT_EQ(a[0].big_digits(), "9223372036854775808");
  EXPECT_EQ(a[1].big_digits(), "-123456789012345678901234567890");
  EXPECT_EQ(a[2].big_digits(), huge);
  EXPECT_TRUE(a[3].is_real());
  EXPECT_EQ(a[3].as_real(), INFINITY);
  EXPECT_EQ(a[4].as_real(), -INFINITY);
  EXPECT_EQ(a[5].as_real(), 0.0);
  EXPECT_EQ(a[6].as_text(), "1e999 \" 5");
  EXPECT_EQ(a[7].as_int(), 2);
  EXPECT_EQ(value_text(v), "[9223372036854775808, -123456789012345678901234567890, " + huge +
                               ", inf, -inf, 0.0, '1e999 \" 5', 2]");
}

TEST(SbgJson, NanAndInfinitiesAreReals) {
  const JsonValue v = parse_json("[NaN, Infinity, -Infinity]");
  EXPECT_TRUE(std::isnan(v.items()[0].as_real()));
  EXPECT_EQ(v.items()[1].as_real(), INFINITY);
  EXPECT_EQ(v.items()[2].as_real(), -INFINITY);
  EXPECT_EQ(value_text(v), "[nan, inf, -inf]");
}

TEST(SbgJson, EscapesDecode) {
  const JsonValue v = parse_json(R"(["\u00e9\n\t\"\\\/", "\ud83d\ude00", "a\u0000b"])");
  EXPECT_EQ(v.items()[0].as_text(), "\u00e9\n\t\"\\/");
  EXPECT_EQ(v.items()[1].as_text(), "\U0001F600");
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold only "a".
  EXPECT_EQ(v.items()[2].as_text(), std::string("a\0b", 3));
}

TEST(SbgJson, ScalarDocuments) {
  EXPECT_TRUE(parse_json(" null ").is_null());
  EXPECT_EQ(parse_json("\"x\"").as_text(), "x");
  EXPECT_TRUE(parse_json("true").as_bool());
}

TEST(SbgJson, SyntaxErrorsSayWhatWasExpectedAndWhere) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Lines and columns count from 1, the character offset from 0: in {"a" 1} the 1 is the sixth
  // character, so column 6 and char 5. A missing comma is reported where the next token starts,
  // which may be a line further down. Faults at the end of the text point one past its last
  // character. For nesting, the bracket that opens level 1001 is named, at char 1000.
  const std::vector<Case> cases{
      {"", "Expecting a value, found the end of the file: line 1 column 1 (char 0)"},
      {"  \n ", "Expecting a value, found the end of the file: line 2 column 2 (char 4)"},
      {R"({"a" 1})", "Expecting ':' after the member name: line 1 column 6 (char 5)"},
      {"{\n\t\"a\":\t1,\n\t\"b\":\t2\n\t\"c\":\t3\n}",
       "Expecting ',' or '}' after a member: line 4 column 2 (char 20)"},
      {"[1, 2", "Expecting ',' or ']' after an element: line 1 column 6 (char 5)"},
      {"{1: 2}", "Expecting a member name in double quotes: line 1 column 2 (char 1)"},
      {"{} x", "Expecting the end of the file after the JSON value: line 1 column 4 (char 3)"},
      {std::string("{}\0x", 4), "Expecting the end of the file after the JSON value: line 1 column 3 (char 2)"},
      // Column and position count characters; CR LF is one line end, CR alone another.
      {"{\"\u00e9\u00e9\": [1,]}", "Expecting a value: line 1 column 11 (char 10)"},
      {"{\r\n\"a\": x}", "Expecting a value: line 2 column 6 (char 7)"},
      {"[\r\r1 x]", "Expecting ',' or ']' after an element: line 3 column 3 (char 5)"},
      {"[Inf]", "Expecting a value: line 1 column 2 (char 1)"},
      {"[-NaN]", "Expecting a value: line 1 column 2 (char 1)"},
      {"[nan]", "Expecting a value: line 1 column 2 (char 1)"},
      {"[1.]", "Expecting a digit after the decimal point: line 1 column 4 (char 3)"},
      {"[1e]", "Expecting a digit in the exponent: line 1 column 4 (char 3)"},
      {"[01]", "Expecting ',' or ']' after an element: line 1 column 3 (char 2)"},
      {R"(["a\x"])", "Expecting a valid escape after '\\': line 1 column 4 (char 3)"},
      {R"(["\u12G4"])", "Expecting four hexadecimal digits after \\u: line 1 column 3 (char 2)"},
      {"{\"a\": tru}", "Expecting a value: line 1 column 7 (char 6)"},
      {"[Infinit]", "Expecting a value: line 1 column 2 (char 1)"},
      {"[\"a\x01\"]", "Expecting an escape in place of the control character: line 1 column 4 (char 3)"},
      {"[\"abc", "Expecting '\"' to close the text: line 1 column 6 (char 5)"},
      {"[1e400, ]", "Expecting a value: line 1 column 9 (char 8)"},
      {std::string(1001, '['), "Expecting at most 1000 levels of nested arrays and objects: line 1 column 1001 (char 1000)"},
  };
  for (const auto& c : cases) EXPECT_EQ(syntax_error(c.text), c.message) << c.text;
}

TEST(SbgJson, AByteOrderMarkIsSkipped) {
  const JsonValue v = parse_json("\xEF\xBB\xBF{\n\t\"a\":\t\t1,\n\t\"b\":\t{ \"mode\": \"rs232\", \"baudrate\": 115200 }\n}\n");
  EXPECT_EQ(keys(v), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(v.find("b")->find("baudrate")->as_int(), 115200);
  // Faults are located in the text after the mark, as an editor shows it.
  EXPECT_EQ(syntax_error("\xEF\xBB\xBF{\"a\" 1}"), "Expecting ':' after the member name: line 1 column 6 (char 5)");
  EXPECT_EQ(syntax_error("\xEF\xBB\xBF"), "Expecting a value, found the end of the file: line 1 column 1 (char 0)");
  // One mark only, and only at the start.
  EXPECT_EQ(syntax_error("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "Expecting a value: line 1 column 1 (char 0)");
  EXPECT_EQ(syntax_error(" \xEF\xBB\xBF{}"), "Expecting a value: line 1 column 2 (char 1)");
}

TEST(SbgJson, LoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    std::string json;
    std::string text;
  };
  const std::vector<Case> cases{
      {R"("\udc02")", "\uFFFD"},
      {R"("\ud800")", "\uFFFD"},
      {R"("\uD800x")", "\uFFFDx"},
      {R"("a\ud800\u0041")", "a\uFFFDA"},
      {R"("\udc00\ud800")", "\uFFFD\uFFFD"},
      {R"("\ud800\ud83d\ude00")", "\uFFFD\U0001F600"},
      {R"("\ud83d\ude00\udfff")", "\U0001F600\uFFFD"},
      // An escaped backslash before "u" is no escape.
      {R"("\\ud800")", "\\ud800"},
      {R"("\\\udc02")", "\\\uFFFD"},
  };
  for (const auto& c : cases) {
    const JsonValue v = parse_json(c.json);
    EXPECT_EQ(v.as_text(), c.text) << c.json;
    EXPECT_TRUE(is_valid_utf8(v.as_text())) << c.json;
  }
  // Keys too; and the texts around keep their places for fault positions.
  const JsonValue k = parse_json(R"({"\udc02": 1})");
  EXPECT_EQ(k.members()[0].key, "\uFFFD");
  // The escape counts as the six characters written, not as the one it becomes; that puts the x at
  // char 11.
  EXPECT_EQ(syntax_error(R"(["\ud800", x])"), "Expecting a value: line 1 column 12 (char 11)");
}

TEST(SbgJson, DecodingInPlaceReadsTheTextAgainOnlyToLocateAFault) {
  int calls = 0;
  // A named, modifiable string is needed because the decoder writes the shortened texts back into
  // it. The callback must stay uncalled for a document without faults.
  std::string text = R"({"a": "x\ny", "b": [1.5, 2]})";
  const JsonValue v = parse_json_in_place(text, [&] {
    ++calls;
    return std::string();
  });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(v.find("a")->as_text(), "x\ny");

  // The decoded escapes overwrote the text: the fault is placed in the original.
  const std::string original = "{\"a\": \"\\n\\n\\n\",\n \"b\": [1.5 2]}";
  std::string bad = original;
  // Each \n escape takes two characters in the original and one once decoded. Counting in the
  // changed buffer would therefore misplace the fault; in the original, the 2 is at char 27, the
  // twelfth character after the line end at char 15.
  const std::string message = corvalen::testing::message_of<JsonSyntaxError>([&] {
    parse_json_in_place(bad, [&] {
      ++calls;
      return original;
    });
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(message, "Expecting ',' or ']' after an element: line 2 column 12 (char 27)");

  // Numbers beyond the double range are read from the original text.
  const std::string huge = "{\"t\": \"\\t\", \"n\": 1e400, \"m\": " + std::string(320, '9') + "}";
  std::string in_place = huge;
  const JsonValue h = parse_json_in_place(in_place, [&] { return huge; });
  EXPECT_EQ(h.find("t")->as_text(), "\t");
  EXPECT_EQ(h.find("n")->as_real(), INFINITY);
  EXPECT_EQ(h.find("m")->big_digits(), std::string(320, '9'));
}

TEST(SbgJson, DeepButAllowedNestingDecodes) {
  // Exactly 1000 levels is the deepest nesting accepted; the table of faults holds the case with
  // 1001.
  const std::string text = std::string(1000, '[') + std::string(1000, ']');
  const JsonValue v = parse_json(text);
  EXPECT_TRUE(v.is_array());
}

}  // namespace
}  // namespace corvalen::sbg
