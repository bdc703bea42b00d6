/*
 * Pins the conversions between numbers and text: parsing decimals and whole numbers, writing them
 * in shortest, four-digit and fixed form, grouping thousands and padding to a width. The larger
 * sets are tables of input and expected result run through one loop; the rest are single checks.
 * Parsers report refusal as an empty optional, so tests look at has_value before the value.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace corvalen {
namespace {

// When ok is false the text must be refused and value is not looked at.
struct ParseCase {
  const char* text;
  bool ok;
  double value;
};

TEST(ParseNumber, FollowsTheParsingRule) {
  const double inf = std::numeric_limits<double>::infinity();
  // An underscore counts only between two digits, so 1_000.000_5 passes while 1_.5 and 1__0 do
  // not. A number too large or too small for a double is not refused: 1e999 becomes infinity and
  // 1e-999 zero. A comma is refused both as decimal sign and as separator.
  const ParseCase cases[] = {
      {"12.5", true, 12.5},
      {"  12.5 \t", true, 12.5},
      {"+7", true, 7.0},
      {"-0.25", true, -0.25},
      {"1e3", true, 1000.0},
      {"1E-3", true, 0.001},
      {"2.5e+2", true, 250.0},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"1_000.000_5", true, 1000.0005},
      {"1_0e1_0", true, 1e11},
      {"inf", true, inf},
      {"-Infinity", true, -inf},
      {"INF", true, inf},
      {"1e999", true, inf},
      {"-1e999", true, -inf},
      {"1e-999", true, 0.0},
      {"\u00a012\u3000", true, 12.0},  // Unicode blanks around
      {"1,5", false, 0},
      {"1,000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"_1", false, 0},
      {"1_", false, 0},
      {"1__0", false, 0},
      {"1_.5", false, 0},
      {"1._5", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"0x10", false, 0},
      {"12 5", false, 0},
      {"++1", false, 0},
      {"infinit", false, 0},
      {"nan1", false, 0},
      {"1.2.3", false, 0},
  };
  for (const auto& c : cases) {
    const auto v = parse_number(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
    if (v && c.ok) EXPECT_EQ(*v, c.value) << "'" << c.text << "'";
  }
  // NaN never equals itself, so these spellings cannot sit in the table and are checked with
  // isnan.
  for (const char* t : {"nan", "NaN", "-nan", "+NAN", " nan "}) {
    const auto v = parse_number(t);
    ASSERT_TRUE(v.has_value()) << t;
    EXPECT_TRUE(std::isnan(*v)) << t;
  }
  // Underflow keeps the sign. An equality check would miss its loss, since -0.0 == 0.0.
  EXPECT_TRUE(std::signbit(*parse_number("-1e-999")));
}

// Each result must be the double nearest to the decimal text, down to the smallest subnormal and
// up to the largest finite value, so the comparisons are exact.
TEST(ParseNumber, IsCorrectlyRounded) {
  EXPECT_EQ(*parse_number("0.1"), 0.1);
  EXPECT_EQ(*parse_number("0.3048006096012192"), 0.3048006096012192);
  EXPECT_EQ(*parse_number("4.9e-324"), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(*parse_number("1.7976931348623157e308"), std::numeric_limits<double>::max());
}

TEST(ParseWhole, AcceptsSignedDigitsOnly) {
  struct Case {
    const char* text;
    bool ok;
    long long value;
  };
  // Form decides, not value: 12.0 and 1e3 are refused although they are whole. The last two rows
  // bracket the range: the largest long long passes, twenty nines overflow and are refused.
  const Case cases[] = {
      {"+7", true, 7},        {"-12", true, -12},      {" 42 ", true, 42},   {"1_000", true, 1000},
      {"007", true, 7},       {"12.0", false, 0},      {"1e3", false, 0},    {"", false, 0},
      {"1__0", false, 0},     {"_1", false, 0},        {"1,000", false, 0},  {"inf", false, 0},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    const auto v = parse_whole(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << "'" << c.text << "'";
    if (v && c.ok) EXPECT_EQ(*v, c.value) << c.text;
  }
  // This asks about the form alone, so the number that parse_whole refuses as too large still
  // counts as whole.
  EXPECT_TRUE(is_whole_number_text("99999999999999999999"));
  EXPECT_FALSE(is_whole_number_text("1.0"));
}

TEST(Plain, IsTheShortestRoundTripWithPointOrExponent) {
  struct Case {
    double value;
    const char* text;
  };
  // The exponent form starts at 1e16 and below 0.0001; between them a whole value keeps its .0.
  const Case cases[] = {
      {100.0, "100.0"},
      {0.1, "0.1"},
      {0.05, "0.05"},
      {20.0, "20.0"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {1e100, "1e+100"},
      {0.30000001192092896, "0.30000001192092896"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  // Comparing text also tells -0.0 from 0.0 and lets nan be checked.
  for (const auto& c : cases) EXPECT_EQ(plain(c.value), c.text);
}

TEST(General4, KeepsFourSignificantDigits) {
  const double foot = 0.3048006096012192;
  EXPECT_EQ(general4(0.1), "0.1");
  EXPECT_EQ(general4(11000.0), "1.1e+04");
  EXPECT_EQ(general4(0.1 / foot), "0.3281");
  // 11000 / foot is about 36089; four digits leave 3.609e+04. The exponent appears from 10000 up,
  // so 9999 stays plain.
  EXPECT_EQ(general4(11000.0 / foot), "3.609e+04");
  EXPECT_EQ(general4(20.0), "20");
  EXPECT_EQ(general4(0.00012345), "0.0001234");
  EXPECT_EQ(general4(0.000012345), "1.234e-05");
  EXPECT_EQ(general4(9999.0), "9999");
  EXPECT_EQ(general4(std::nan("")), "nan");
}

TEST(Fixed, RoundsTheExactDoubleValue) {
  EXPECT_EQ(fixed(2.675, 2), "2.67");  // 2.675 is stored just below
  EXPECT_EQ(fixed(0.125, 2), "0.12");  // exact tie goes to even
  // Also an exact tie, but here the even digit is the upper one, 8.
  EXPECT_EQ(fixed(0.375, 2), "0.38");
  EXPECT_EQ(fixed(1.0005, 3), "1.000");
  // The sign stays even when all the digits round to zero.
  EXPECT_EQ(fixed(-0.0004, 3), "-0.000");
  EXPECT_EQ(fixed(12.5, 0), "12");
  EXPECT_EQ(fixed(1e21, 1), "1000000000000000000000.0");
}

TEST(Thousands, GroupsTheWholePartOnly) {
  EXPECT_EQ(commas(0), "0");
  EXPECT_EQ(commas(999), "999");
  EXPECT_EQ(commas(1000), "1,000");
  EXPECT_EQ(commas(1234567), "1,234,567");
  EXPECT_EQ(commas(-1234567), "-1,234,567");
  EXPECT_EQ(fixed_commas(1234.5, 2), "1,234.50");
  EXPECT_EQ(fixed_commas(-604799.0, 0), "-604,799");
  // Rounding comes before grouping: the carry to 1000.00 creates the fourth digit that needs a
  // comma.
  EXPECT_EQ(fixed_commas(999.995, 2), "1,000.00");
  EXPECT_EQ(group_thousands("12345.6789"), "12,345.6789");
  EXPECT_EQ(group_thousands("nan"), "nan");
}

TEST(Widths, CountCharactersNotBytes) {
  // The superscript takes two bytes in UTF-8, so a byte count would give 3 and throw columns out
  // of line.
  EXPECT_EQ(text_width("m\u00b2"), 2u);
  EXPECT_EQ(text_width("\u2550\u2550\u2550"), 3u);
  EXPECT_EQ(ljust("12\u00b0", 6), "12\u00b0   ");
  EXPECT_EQ(rjust("\u2014", 3), "  \u2014");
  // Text wider than the column comes back whole, never cut.
  EXPECT_EQ(ljust("longer than", 4), "longer than");
  EXPECT_EQ(rjust("", 2), "  ");
  // With an odd number of blanks the extra one goes left if the width is odd (5) and right if it
  // is even (6, with abc below).
  EXPECT_EQ(center("ab", 5), "  ab ");
  EXPECT_EQ(center("ab", 6), "  ab  ");
  EXPECT_EQ(center("abc", 6), " abc  ");
  EXPECT_EQ(repeat("\u2500", 3), "\u2500\u2500\u2500");
  EXPECT_EQ(repeat("=", 0), "");
}

}  // namespace
}  // namespace corvalen
