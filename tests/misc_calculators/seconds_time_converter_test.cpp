/*
 * Checks the conversion of elapsed seconds to a day and time and back, mostly through the form:
 * values are set, the button is pressed, and the report or error message is compared as text. Two
 * settings steer the tool: direction picks the conversion, and epoch picks whether counting starts
 * on Sunday or today, which also sets the limit of a week or a day. Split tests call
 * split_elapsed_seconds directly, since fractions are taken from the typed digits. The last tests
 * cover the panels, labels and default values that the other cases build on.
 */
#include "seconds_time_converter.h"

#include <QLayout>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace corvalen::seconds_time;
using corvalen::testing::join_lines;
using corvalen::testing::split_lines;
using corvalen::testing::ToolFixture;
using Fixture = ToolFixture<SecondsTimeTool>;

// 90061 = 86400 + 3600 + 60 + 1, so one full day leads to Monday and one of each unit remains. The
// epoch is left at its default, Sunday.
TEST(SecondsToTime, WholeReportSundayMode) {
  Fixture f;
  f.set({{"seconds", "90061"}}).press();
  EXPECT_EQ(f.report(), join_lines({
                            "================================================",
                            "  SECONDS  \u2192  DAY & TIME",
                            "================================================",
                            "",
                            "  Epoch           : Since Sunday 00:00",
                            "  Valid range     : 0 \u2013 604,799 s (Sun epoch)",
                            "  Input seconds   : 90,061",
                            "",
                            "  --------------------------------------------",
                            "  Day             : Monday",
                            "  Time (24-hr)    : 01:01:01",
                            "  --------------------------------------------",
                            "",
                            "  = Monday  01:01:01",
                            "",
                            "================================================",
                        }));
}

// The limit is 86,400 exclusive, so the half second after 86,399 is still accepted although the
// range line names 86,399. The Day line is missing in this mode, which moves the later lines up by
// one.
TEST(SecondsToTime, WholeReportTodayMode) {
  Fixture f;
  f.set({{"epoch", "today"}, {"seconds", "86399.5"}}).press();
  EXPECT_EQ(f.report(), join_lines({
                            "================================================",
                            "  SECONDS  \u2192  DAY & TIME",
                            "================================================",
                            "",
                            "  Epoch           : Since 00:00",
                            "  Valid range     : 0 \u2013 86,399 s (today epoch)",
                            "  Input seconds   : 86,399.500",
                            "",
                            "  --------------------------------------------",
                            "  Time (24-hr)    : 23:59:59.500",
                            "  --------------------------------------------",
                            "",
                            "  = 23:59:59.500",
                            "",
                            "================================================",
                        }));
}

// Entry, Sunday mode or not, and the input, time and summary lines.
struct S2TCase {
  std::string seconds;
  // Chooses the epoch to set and also the line positions to read.
  bool sunday;
  std::string input, time, summary;
};
void PrintTo(const S2TCase& c, std::ostream* os) { *os << c.seconds << (c.sunday ? " sunday" : " today"); }

class SecondsToTimeFigures : public ::testing::TestWithParam<S2TCase> {};

TEST_P(SecondsToTimeFigures, InputTimeAndSummary) {
  const S2TCase& c = GetParam();
  const std::string report = corvalen::testing::accepted_report<SecondsTimeTool>(
      {{"seconds", c.seconds}, {"epoch", c.sunday ? "sunday" : "today"}});
  const auto lines = split_lines(report);
  // Indexes count from 0 here. The Sunday report has one line more, the Day line at index 9, so
  // the time and the summary sit one place later than in today mode. The assertion keeps the
  // indexes below inside the vector.
  ASSERT_EQ(lines.size(), c.sunday ? 16u : 15u) << report;
  EXPECT_EQ(lines[6], "  Input seconds   : " + c.input);
  EXPECT_EQ(lines[c.sunday ? 10 : 9], "  Time (24-hr)    : " + c.time);
  EXPECT_EQ(lines[c.sunday ? 13 : 12], "  = " + c.summary);
}

// A fraction is cut to three digits, not rounded. 12.99999999999999999 would become 13 as a
// double, yet must print 12.999. A fraction made of zeros is dropped, so 12.000 prints as 12, but
// 12.0004 keeps .000 to show that something was there. 518400.75 is six full days plus 0.75 s,
// hence Saturday.
INSTANTIATE_TEST_SUITE_P(
    Figures, SecondsToTimeFigures,
    ::testing::Values(S2TCase{"0", true, "0", "00:00:00", "Sunday  00:00:00"},
                      S2TCase{"604799", true, "604,799", "23:59:59", "Saturday  23:59:59"},
                      S2TCase{"12", true, "12", "00:00:12", "Sunday  00:00:12"},
                      S2TCase{"12.0004", true, "12.000", "00:00:12.000", "Sunday  00:00:12.000"},
                      // The digits typed, not the binary fraction (12.6 - 12 = 0.5999…).
                      S2TCase{"12.6", true, "12.600", "00:00:12.600", "Sunday  00:00:12.600"},
                      S2TCase{"0.29", false, "0.290", "00:00:00.290", "00:00:00.290"},
                      S2TCase{"1.26e1", true, "12.600", "00:00:12.600", "Sunday  00:00:12.600"},
                      S2TCase{"12.000", true, "12", "00:00:12", "Sunday  00:00:12"},
                      S2TCase{"12.99999999999999999", true, "12.999", "00:00:12.999", "Sunday  00:00:12.999"},
                      S2TCase{" 3_600.25 ", false, "3,600.250", "01:00:00.250", "01:00:00.250"},
                      S2TCase{"+.5", false, "0.500", "00:00:00.500", "00:00:00.500"},
                      S2TCase{"-0", false, "0", "00:00:00", "00:00:00"},
                      S2TCase{"518400.75", true, "518,400.750", "00:00:00.750", "Saturday  00:00:00.750"}));

// The exponent moves the decimal point within the typed digits: 0.0015e3 is 1.5, which gives whole
// 1 and fraction ".500". Huge exponents must neither overflow nor take long, and zero stays zero
// whatever its exponent. The sign survives where a double would lose it: -1e-400 is too small for
// a double but still counts as negative, while -0.0 does not.
TEST(SecondsToTime, SplitByTheDigitsTyped) {
  const struct {
    const char* text;
    std::int64_t whole;
    // Includes the dot, ready to be appended to the time. Empty means that the value is a whole
    // number, and ".000" that a smaller fraction was cut off.
    const char* fraction;
    bool negative;
  } cases[] = {
      {"12.6", 12, ".600", false},        {"12", 12, "", false},          {"12.0004", 12, ".000", false},
      {"1e-5", 0, ".000", false},         {"5E-1", 0, ".500", false},     {"0.0015e3", 1, ".500", false},
      {"1_000.5", 1000, ".500", false},   {"7.", 7, "", false},           {"0e999999999999", 0, "", false},
      {"1e-99999999999999", 0, ".000", false}, {"-1e-400", 0, ".000", true}, {"-0.0", 0, "", false},
      {"00000123.4560", 123, ".456", false},
  };
  for (const auto& c : cases) {
    const ElapsedSeconds s = split_elapsed_seconds(c.text);
    EXPECT_EQ(s.whole, c.whole) << c.text;
    EXPECT_EQ(s.fraction, c.fraction) << c.text;
    EXPECT_EQ(s.negative, c.negative) << c.text;
  }
}

// The largest result possible, one second short of a week. The breakdown must add up to it:
// 518,400 + 82,800 + 3,540 + 59 = 604,799.
TEST(TimeToSeconds, WholeReportSaturdayEndOfWeek) {
  Fixture f;
  f.set({{"direction", "t2s"}, {"day_of_week", "Saturday"}, {"hours", "23"}, {"minutes", "59"}, {"secs_in", "59"}})
      .press();
  EXPECT_EQ(f.report(), join_lines({
                            "================================================",
                            "  DAY & TIME  \u2192  SECONDS",
                            "================================================",
                            "",
                            "  Epoch           : Since Sunday 00:00",
                            "  Time (24-hr)    : 23:59:59",
                            "",
                            "  --------------------------------------------",
                            "  Elapsed Seconds : 604,799  s",
                            "  --------------------------------------------",
                            "",
                            "  = 604,799 seconds since sunday 00:00",
                            "",
                            "  Breakdown:",
                            "    6 days  \u00d7  86400  =  518,400  s",
                            "    23 hrs   \u00d7   3600  =   82,800  s",
                            "    59 mins  \u00d7     60  =    3,540  s",
                            "    59 secs             =       59  s",
                            "                     Total  =  604,799  s",
                            "",
                            "================================================",
                        }));
}

// Friday is set on purpose: it must add neither seconds nor a breakdown line, so the total stays
// 3600 + 60 + 1 = 3,661.
TEST(TimeToSeconds, TodayModeIgnoresTheDayAndUsesSingulars) {
  Fixture f;
  f.set({{"direction", "t2s"}, {"epoch", "today"}, {"day_of_week", "Friday"}, {"hours", "1"}, {"minutes", "1"},
         {"secs_in", "1"}})
      .press();
  EXPECT_EQ(f.report(), join_lines({
                            "================================================",
                            "  DAY & TIME  \u2192  SECONDS",
                            "================================================",
                            "",
                            "  Epoch           : Since 00:00",
                            "  Time (24-hr)    : 01:01:01",
                            "",
                            "  --------------------------------------------",
                            "  Elapsed Seconds : 3,661  s",
                            "  --------------------------------------------",
                            "",
                            "  = 3,661 seconds since 00:00",
                            "",
                            "  Breakdown:",
                            "     1 hr   \u00d7   3600  =    3,600  s",
                            "     1 min  \u00d7     60  =       60  s",
                            "     1 sec             =        1  s",
                            "                     Total  =    3,661  s",
                            "",
                            "================================================",
                        }));
}

// Sunday counts as day 0, so Monday at midnight is exactly one day. The unit is singular for 1
// alone, and zero takes the plural, as in "0 hrs".
TEST(TimeToSeconds, MondayIsOneDay) {
  Fixture f;
  f.set({{"direction", "t2s"}, {"day_of_week", "Monday"}, {"hours", "0"}, {"minutes", "0"}, {"secs_in", "0"}})
      .press();
  const auto lines = split_lines(f.report());
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[8], "  Elapsed Seconds : 86,400  s");
  EXPECT_EQ(lines[14], "    1 day  \u00d7  86400  =   86,400  s");
  EXPECT_EQ(lines[15], "     0 hrs   \u00d7   3600  =        0  s");
}

using ErrorCase = corvalen::testing::RefusalCase;

// Both lists of cases below run through this suite. The one with very large numbers holds
// 18446744073709551616, which is 2 to the power 64: cut down to 64 bits it would turn into 0 and
// pass as a valid minute. Such input must be reported as out of range.
class SecondsTimeErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case follows a good conversion of 100 seconds, whose report must stay.
TEST_P(SecondsTimeErrors, ShowTheMessageAndKeepTheReport) {
  corvalen::testing::expect_refused<SecondsTimeTool>(GetParam().values, "Seconds & Time Converter \u2013 Error",
                                                     GetParam().message, {{"seconds", "100"}});
}

const std::string WEEK_LIMIT =
    "Elapsed seconds must be less than 604,800 (one full week) in Sunday-epoch mode.\nEntered: ";
const std::string DAY_LIMIT = "Elapsed seconds must be less than 86,400 (one full day) in today-epoch mode.\nEntered: ";

// Cases with several bad fields fix the order of the checks. Hours 24 with minutes "x" reports the
// minutes, so the whole numbers are parsed before a range is tested, and the ranges then go hours,
// minutes, seconds. The sign is tested ahead of the upper limit, and -1e-400 is refused by its
// typed sign. Cases that set one time field rely on the others having valid defaults.
INSTANTIATE_TEST_SUITE_P(
    Messages, SecondsTimeErrors,
    ::testing::Values(
        ErrorCase{{{"seconds", "abc"}}, "'abc' is not a valid number for Elapsed Seconds"},
        ErrorCase{{{"seconds", "1,5"}}, "'1,5' is not a valid number for Elapsed Seconds"},
        ErrorCase{{{"seconds", "nan"}}, "Elapsed seconds must be a number."},
        ErrorCase{{{"seconds", "-0.001"}}, "Elapsed seconds cannot be negative."},
        ErrorCase{{{"seconds", "-1e-400"}}, "Elapsed seconds cannot be negative."},
        ErrorCase{{{"seconds", "-inf"}}, "Elapsed seconds cannot be negative."},
        ErrorCase{{{"seconds", "604800"}}, WEEK_LIMIT + "604,800 s"},
        ErrorCase{{{"seconds", "604800.5"}}, WEEK_LIMIT + "604,800 s"},  // ties to even
        ErrorCase{{{"seconds", "1234567.5"}}, WEEK_LIMIT + "1,234,568 s"},
        ErrorCase{{{"seconds", "inf"}}, WEEK_LIMIT + "inf s"},
        ErrorCase{{{"seconds", "86400"}, {"epoch", "today"}}, DAY_LIMIT + "86,400 s"},
        ErrorCase{{{"seconds", "90061"}, {"epoch", "today"}}, DAY_LIMIT + "90,061 s"},
        ErrorCase{{{"direction", "t2s"}, {"hours", "1.5"}, {"minutes", "x"}},
                  "'1.5' is not a valid integer for Hours"},
        ErrorCase{{{"direction", "t2s"}, {"hours", "24"}, {"minutes", "x"}},
                  "'x' is not a valid integer for Minutes"},
        ErrorCase{{{"direction", "t2s"}, {"hours", "24"}, {"minutes", "60"}, {"secs_in", "60"}},
                  "Hours must be between 0 and 23."},
        ErrorCase{{{"direction", "t2s"}, {"hours", "-1"}}, "Hours must be between 0 and 23."},
        ErrorCase{{{"direction", "t2s"}, {"minutes", "60"}, {"secs_in", "60"}}, "Minutes must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"secs_in", "60"}}, "Seconds must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"secs_in", "-1"}}, "Seconds must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"day_of_week", "Funday"}},
                  "Day must be one of Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday."}));

// Whole numbers of 64 bits and more are whole numbers: out of range, never invalid.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbersBeyond64Bits, SecondsTimeErrors,
    ::testing::Values(
        ErrorCase{{{"direction", "t2s"}, {"hours", "99999999999999999999"}}, "Hours must be between 0 and 23."},
        ErrorCase{{{"direction", "t2s"}, {"hours", "-99999999999999999999"}}, "Hours must be between 0 and 23."},
        ErrorCase{{{"direction", "t2s"}, {"hours", "9223372036854775808"}}, "Hours must be between 0 and 23."},
        ErrorCase{{{"direction", "t2s"}, {"minutes", "18446744073709551616"}}, "Minutes must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"minutes", "-9223372036854775809"}}, "Minutes must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"secs_in", " 1_000_000_000_000_000_000_000 "}},
                  "Seconds must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"secs_in", "+123456789012345678901234567890"}},
                  "Seconds must be between 0 and 59."},
        ErrorCase{{{"direction", "t2s"}, {"minutes", "99999999999999999999"}, {"secs_in", "99999999999999999999"}},
                  "Minutes must be between 0 and 59."}));

TEST(SecondsTimeForm, PanelsSwitchInPlaceAndKeepTheirTexts) {
  Fixture f;
  SecondsTimeTool& tool = *f.tool;
  f.panel->show();
  const auto shown = [&](QWidget* panel) { return corvalen::ui::slot_of(panel)->isVisibleTo(f.panel.get()); };
  const auto top = [](QWidget* panel) { return corvalen::ui::slot_of(panel)->geometry().top(); };
  const QWidget* bottom = corvalen::ui::slot_of(tool._bottom_frame);

  EXPECT_TRUE(shown(tool._sec_frame));
  EXPECT_FALSE(shown(tool._time_frame));
  // Forces the pending layout now, as no event loop runs here to do it before the geometry is
  // read.
  f.panel->layout()->activate();
  const int panel_top = top(tool._sec_frame);
  // bottom() is the last row inside the rectangle, so the next widget starts one row further down.
  // Equality shows that the hidden time panel takes up no space.
  EXPECT_EQ(corvalen::ui::slot_of(tool._sec_frame)->geometry().bottom() + 1, bottom->geometry().top());

  // The seconds are entered before the direction changes, so the text has to outlive the hiding of
  // its panel. The hours are checked the same way after the switch back.
  f.set({{"seconds", "4321"}, {"direction", "t2s"}, {"hours", "5"}});
  EXPECT_FALSE(shown(tool._sec_frame));
  EXPECT_TRUE(shown(tool._time_frame));
  f.panel->layout()->activate();
  EXPECT_EQ(top(tool._time_frame), panel_top);
  EXPECT_EQ(corvalen::ui::slot_of(tool._time_frame)->geometry().bottom() + 1, bottom->geometry().top());

  f.set({{"direction", "s2t"}}).press();
  EXPECT_TRUE(shown(tool._sec_frame));
  EXPECT_EQ(tool.get("hours"), "5");
  EXPECT_EQ(split_lines(f.report())[6], "  Input seconds   : 4,321");
}

// The labels as shown: "&&" is how a button shows one "&"; a lone "&" would vanish.
TEST(SecondsTimeForm, RadioLabelsShowEveryCharacter) {
  Fixture f;
  std::vector<std::string> shown;
  for (const QRadioButton* b : f.panel->findChildren<QRadioButton*>()) {
    const QString text = b->text();
    // Qt takes a single "&" in button text as a shortcut marker and does not draw it. An odd count
    // therefore means that at least one character is lost on screen.
    EXPECT_EQ(text.count(QLatin1Char('&')) % 2, 0) << text.toStdString();
    // replace() changes the string it is called on, so it works on a copy of the const text.
    shown.push_back(QString(text).replace(QLatin1String("&&"), QLatin1String("&")).toStdString());
  }
  // The order is compared too: the two direction buttons come before the two epoch buttons. The
  // extra blank before 86,399 belongs to the label.
  EXPECT_EQ(shown, (std::vector<std::string>{"Seconds  \u2192  Day & Time", "Day & Time  \u2192  Seconds",
                                             "Since Sunday 00:00  (0 \u2013 604,799 s)",
                                             "Since today 00:00   (0 \u2013  86,399 s)"}));
}

// Other cases depend on these values: those that set no direction or epoch expect seconds to time
// in Sunday mode, and the zero time fields keep a single bad field the only error.
TEST(SecondsTimeForm, Defaults) {
  Fixture f;
  corvalen::testing::expect_form_fields(*f.tool, {{"direction", "s2t"}, {"epoch", "sunday"}, {"seconds", "0"},
                                                  {"day_of_week", "Sunday"}, {"hours", "0"}, {"minutes", "0"},
                                                  {"secs_in", "0"}});
}

}  // namespace
