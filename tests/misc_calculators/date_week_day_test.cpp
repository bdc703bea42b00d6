/*
 * Checks the week and day figures of a date, first as text in the tool's report and then directly
 * in the result of date_facts. The direct tests use hand-picked days around New Year and a sweep
 * of the whole supported range against QDate, while the Sunday-based week is checked by
 * hand-picked dates alone. The form tests set date_str before pressing, then read the report or
 * the error dialog. Where today's date matters, the clock is read before and after the step, so a
 * run across midnight still passes.
 */
#include "date_week_day.h"

#include <QDate>
#include <gtest/gtest.h>

#include "core/date_text.h"
#include "support/test_support.h"

namespace {

using namespace corvalen::date_week;
using namespace std::chrono;
using corvalen::date_text;
using corvalen::testing::accepted_report;
using corvalen::testing::join_lines;
using corvalen::testing::split_lines;
using corvalen::testing::ToolFixture;
using Fixture = ToolFixture<DateWeekDayTool>;

// The casts to int choose the operators that build a year_month and then a year_month_day. Nothing
// is validated here: an impossible date would be passed on as it is, so callers must give real
// ones.
year_month_day ymd(int y, unsigned m, unsigned d) { return year{y} / static_cast<int>(m) / static_cast<int>(d); }

// The figures can be followed by hand: 31 + 28 + 31 + 30 + 8 = 128, and 365 - 128 = 237 days
// remain. The first Sunday, 5 January, opens Sunday-based week 2, and 17 full weeks later comes
// week 19.
TEST(DateWeekDayReport, WholeReport) {
  EXPECT_EQ(accepted_report<DateWeekDayTool>({{"date_str", "2025-05-08"}}), join_lines({
                            "==================================================",
                            "  DATE TO WEEK & DAY OF YEAR",
                            "==================================================",
                            "",
                            "  Input date      : 2025-05-08",
                            "  Full date       : Thursday, May 8, 2025",
                            "",
                            "  ----------------------------------------------",
                            "  Day of year     : 128  of 365",
                            "  Days remaining  : 237",
                            "  Day of week     : Thursday (Thu)",
                            "",
                            "  ----------------------------------------------",
                            "  Week Numbers",
                            "  ----------------------------------------------",
                            "  ISO 8601 week   :  19  (Mon-based, ISO year 2025)",
                            "  Sunday-based wk :  19  (Sun = start of week)",
                            "",
                            "  ----------------------------------------------",
                            "  Other",
                            "  ----------------------------------------------",
                            "  Quarter         : Q2  (2025)",
                            "  Leap year       : No  \u2014 365 days",
                            "",
                            "==================================================",
                        }));
}

// The figures through the form: the lines that carry them.
struct Case {
  // Goes into the form exactly as written, blanks included, and also names the case in failure
  // messages.
  std::string text;
  // What follows the label on its report line, padding included: week numbers are right-aligned to
  // three characters, as in "  1" and " 53".
  std::string full_date, day_of_year, remaining, iso, sunday_week, quarter, leap;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class DateWeekDayFigures : public ::testing::TestWithParam<Case> {};

TEST_P(DateWeekDayFigures, Lines) {
  const Case& c = GetParam();
  const auto lines = split_lines(accepted_report<DateWeekDayTool>({{"date_str", c.text}}));
  // Checked with ASSERT because the lines below are picked by position, counted from 0. A line
  // added to the report or removed from it stops the test here, before a wrong line is compared or
  // an index runs past the end.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[5], "  Full date       : " + c.full_date);
  EXPECT_EQ(lines[8], "  Day of year     : " + c.day_of_year);
  EXPECT_EQ(lines[9], "  Days remaining  : " + c.remaining);
  EXPECT_EQ(lines[15], "  ISO 8601 week   : " + c.iso);
  EXPECT_EQ(lines[16], "  Sunday-based wk : " + c.sunday_week + "  (Sun = start of week)");
  EXPECT_EQ(lines[21], "  Quarter         : " + c.quarter);
  EXPECT_EQ(lines[22], "  Leap year       : " + c.leap);
}

// The single space here and the double one after No below keep the dashes of both texts in one
// column.
const std::string LEAP = "Yes \u2014 366 days";
const std::string COMMON = "No  \u2014 365 days";

// The dates sit on the edges. 2000-12-31 reaches Sunday-based week 54: that leap year began on a
// Saturday, so week 1 is one day long and 2 January opens week 2, with 52 more weeks to day 366.
// 1900 is no leap year, so 1 March is day 60. The entry with blanks and single digits must be
// accepted, and the first and last years show that the year is printed without leading zeros.
INSTANTIATE_TEST_SUITE_P(
    Figures, DateWeekDayFigures,
    ::testing::Values(
        Case{"2024-12-30", "Monday, December 30, 2024", "365  of 366", "1", "  1  (Mon-based, ISO year 2025)", " 53",
             "Q4  (2024)", LEAP},
        Case{"2021-01-01", "Friday, January 1, 2021", "1  of 365", "364", " 53  (Mon-based, ISO year 2020)", "  1",
             "Q1  (2021)", COMMON},
        Case{"2023-01-01", "Sunday, January 1, 2023", "1  of 365", "364", " 52  (Mon-based, ISO year 2022)", "  1",
             "Q1  (2023)", COMMON},
        Case{"2023-12-31", "Sunday, December 31, 2023", "365  of 365", "0", " 52  (Mon-based, ISO year 2023)", " 53",
             "Q4  (2023)", COMMON},
        Case{"2000-12-31", "Sunday, December 31, 2000", "366  of 366", "0", " 52  (Mon-based, ISO year 2000)", " 54",
             "Q4  (2000)", LEAP},
        Case{"1900-03-01", "Thursday, March 1, 1900", "60  of 365", "305", "  9  (Mon-based, ISO year 1900)", "  9",
             "Q1  (1900)", COMMON},
        Case{" 2025-5-8 ", "Thursday, May 8, 2025", "128  of 365", "237", " 19  (Mon-based, ISO year 2025)", " 19",
             "Q2  (2025)", COMMON},
        Case{"0001-01-01", "Monday, January 1, 1", "1  of 365", "364", "  1  (Mon-based, ISO year 1)", "  1",
             "Q1  (1)", COMMON},
        Case{"9999-12-31", "Friday, December 31, 9999", "365  of 365", "0", " 52  (Mon-based, ISO year 9999)", " 53",
             "Q4  (9999)", COMMON}));

// The ISO week turns of the year: the days around New Year with their ISO week and year.
TEST(DateWeekDayFacts, IsoWeekTurnsOfTheYear) {
  // A week belongs to the year that holds its Thursday. Monday 2008-12-29 has its Thursday on 1
  // January 2009, so it is in week 1 of 2009; Sunday 2010-01-03 has it on 31 December 2009 and
  // stays in week 53 of 2009.
  const struct {
    year_month_day date;
    int week, iso_year;
  } cases[] = {
      {ymd(2008, 12, 28), 52, 2008}, {ymd(2008, 12, 29), 1, 2009},  {ymd(2009, 12, 31), 53, 2009},
      {ymd(2010, 1, 3), 53, 2009},   {ymd(2010, 1, 4), 1, 2010},    {ymd(2015, 12, 31), 53, 2015},
      {ymd(2016, 1, 3), 53, 2015},   {ymd(2016, 1, 4), 1, 2016},    {ymd(2018, 12, 30), 52, 2018},
      {ymd(2018, 12, 31), 1, 2019},  {ymd(2020, 12, 31), 53, 2020}, {ymd(2021, 1, 3), 53, 2020},
      {ymd(2021, 1, 4), 1, 2021},    {ymd(2026, 1, 1), 1, 2026},    {ymd(2026, 12, 31), 53, 2026},
      {ymd(2027, 1, 3), 53, 2026},   {ymd(2027, 1, 4), 1, 2027},
  };
  for (const auto& c : cases) {
    const DateFacts f = date_facts(c.date);
    EXPECT_EQ(f.iso_week, c.week) << date_text(c.date);
    EXPECT_EQ(f.iso_year, c.iso_year) << date_text(c.date);
  }
}

// Every day of the years 1 to 9999 against Qt's own calendar.
TEST(DateWeekDayFacts, AgreesWithQDateOnEveryDay) {
  int checked = 0;
  // sys_days is a plain count of days, so adding one crosses month and year ends without special
  // cases, and the date made from it is always a real one.
  for (sys_days d = sys_days{ymd(1, 1, 1)}; d <= sys_days{ymd(9999, 12, 31)}; d += days{1}) {
    const year_month_day date{d};
    // chrono's month and day convert explicitly to unsigned only, hence the two casts to reach the
    // int that QDate takes.
    const QDate q(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())));
    const DateFacts f = date_facts(date);
    int qt_iso_year = 0;
    // Qt returns the week and writes the ISO year through the pointer; near New Year that year can
    // differ from q.year().
    const int qt_week = q.weekNumber(&qt_iso_year);
    // The weekdays compare as plain numbers because both sides count from Monday as 1 to Sunday as
    // 7.
    if (f.iso_week != qt_week || f.iso_year != qt_iso_year || f.day_of_year != q.dayOfYear() ||
        f.days_in_year != q.daysInYear() || static_cast<int>(f.iso_weekday) != q.dayOfWeek() ||
        f.leap_year != QDate::isLeapYear(q.year())) {
      ADD_FAILURE() << "differs from QDate on " << date_text(date);
      // One wrong rule could differ on a great many days, so the first difference ends the sweep.
      break;
    }
    ++checked;
  }
  // 9999 * 365 + 2424 leap days (2499 - 99 + 24). After an early stop this fails too, and its
  // count tells how many days agreed.
  EXPECT_EQ(checked, 3652059);
}

TEST(DateWeekDayFacts, SundayWeeksCountUpOnEverySunday) {
  // 2000 began on a Saturday: 1 January alone is week 1.
  EXPECT_EQ(date_facts(ymd(2000, 1, 1)).sunday_week, 1);
  // The first Sunday opens week 2 when any days come before it, even a single one.
  EXPECT_EQ(date_facts(ymd(2000, 1, 2)).sunday_week, 2);
  EXPECT_EQ(date_facts(ymd(2000, 1, 8)).sunday_week, 2);
  EXPECT_EQ(date_facts(ymd(2000, 1, 9)).sunday_week, 3);
  // 2023 began on a Sunday.
  EXPECT_EQ(date_facts(ymd(2023, 1, 7)).sunday_week, 1);
  // Here 1 January is itself the first Sunday and opens week 1, so the number goes up only on the
  // second Sunday.
  EXPECT_EQ(date_facts(ymd(2023, 1, 8)).sunday_week, 2);
}

TEST(DateWeekDayErrors, InvalidTextsKeepTheReport) {
  Fixture f;
  // A valid date comes first so that there is a report for the refused ones to leave untouched.
  f.set({{"date_str", "2025-05-08"}}).press();
  const std::string before = f.report();
  // Single digits are accepted elsewhere in these tests, but a three-digit month, a two-digit
  // year, a trailing time or letter, and the year 0 are not.
  for (const char* text : {"2025-02-29", "2025-13-01", "08/05/2025", "2025-05-08 12:00:00", "25-05-08",
                           "2025-05-8x", "2025-005-08", "0000-01-01", ""}) {
    // The recorder would otherwise still hold the dialog of the previous text, and only() is meant
    // to see the one from this press.
    f.recorder.desktop().dialogs.clear();
    const year_month_day today_before = local_today();
    f.set({{"date_str", text}}).press();
    const year_month_day today_after = local_today();
    const auto dialog = f.recorder.only();
    EXPECT_EQ(dialog.title, "Date to Week & Day of Year \u2013 Error");
    // The example is today's date (read on either side of the press, in case midnight passes).
    EXPECT_TRUE(dialog.message == invalid_date_message(text, today_before) ||
                dialog.message == invalid_date_message(text, today_after))
        << dialog.message;
    EXPECT_EQ(f.report(), before);
  }
  // With a fixed day in place of today the whole message can be compared word for word.
  EXPECT_EQ(invalid_date_message("2025/05/08", ymd(2025, 5, 8)),
            "Invalid date format: '2025/05/08'\nExpected: YYYY-MM-DD  (e.g. 2025-05-08)");
  // The example date is padded to four digits for the year and two for month and day, so year 7
  // reads 0007.
  EXPECT_EQ(invalid_date_message("x", ymd(7, 1, 2)),
            "Invalid date format: 'x'\nExpected: YYYY-MM-DD  (e.g. 0007-01-02)");
}

TEST(DateWeekDayForm, DefaultIsTodaysLocalDate) {
  const year_month_day before = local_today();
  // The default text is filled in while the tool is built, so the clock readings stand on either
  // side of this line.
  Fixture f;
  const year_month_day after = local_today();
  const std::string shown = f.tool->get("date_str");
  EXPECT_TRUE(shown == date_text(before) || shown == date_text(after)) << shown;
  const QDate q = QDate::currentDate();
  // Qt's local date is the cross-check: a date taken in UTC would differ from it for part of the
  // day in most time zones.
  EXPECT_EQ(date_text(after), q.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  // The default must pass the tool's own check without being touched.
  f.press();
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_EQ(split_lines(f.report())[4], "  Input date      : " + shown);
}

}  // namespace
