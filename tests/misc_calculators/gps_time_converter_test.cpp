/*
 * Checks the conversions between UTC, GPST, GPS week with seconds of week, and Unix time at three
 * levels: the conversion functions, the form with its printed report, and the command-line runner.
 * Form cases hand text values to the tool and compare report lines by position, so the report's
 * layout is part of what is tested. The direct tests work on DateTime values in microseconds and
 * compare ConversionRecord fields exactly. The leap second tests loop over LEAP_SECOND_TABLE
 * itself, so a new entry joins them without edits, while the fixed last date and the final offset
 * of 18 must be changed by hand.
 */
#include "gps_time_converter.h"

#include <QLayout>
#include <QWidget>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using namespace corvalen::gps_time;
using corvalen::testing::accepted_report;
using corvalen::testing::entered;
using corvalen::testing::join_lines;
using corvalen::testing::split_lines;
using corvalen::testing::ToolFixture;
using std::chrono::microseconds;
using std::chrono::seconds;
using Fixture = ToolFixture<GPSTimeConverterTool>;

// A literal that does not parse is recorded as a failure with its text, and the test goes on with
// a default DateTime. An ASSERT macro would not compile here, because it returns without a value.
DateTime at(std::string_view text) {
  const auto t = parse_datetime_text(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(DateTime{});
}

// Report lines by their number (1-based, as the layout counts them).
struct Report {
  std::vector<std::string> lines;
  explicit Report(const std::string& text) : lines(split_lines(text)) {}
  // The subtraction is unsigned, so index 0 wraps to the largest size_t and fails the bounds test
  // just like an index past the end. Either way the caller compares against "<missing>" and
  // nothing is read outside the vector.
  std::string operator[](std::size_t n) const { return n - 1 < lines.size() ? lines[n - 1] : "<missing>"; }
};

// The input is the first moment of the table's last entry, so the new offset of 18 already applies
// and GPST reads 00:00:18. The date is a Sunday, the first day of a GPS week, which makes the
// seconds of week the same 18.
TEST(GpsTimeReport, WholeReportOfTheTableEnd) {
  EXPECT_EQ(accepted_report<GPSTimeConverterTool>({{"input_type", "utc"}, {"utc_str", "2017-01-01 00:00:00"}}),
            join_lines({
                            "======================================================",
                            "  GPS TIME CONVERSION RESULTS",
                            "======================================================",
                            "  Input type      : UTC",
                            "  Leap seconds    : 18  (GPST = UTC + 18s)",
                            "",
                            "  --------------------------------------------------",
                            "  UTC",
                            "  --------------------------------------------------",
                            "  2017-01-01  00:00:00.000  UTC",
                            "",
                            "  --------------------------------------------------",
                            "  GPST  (GPS System Time)",
                            "  --------------------------------------------------",
                            "  2017-01-01  00:00:18.000  GPST",
                            "",
                            "  --------------------------------------------------",
                            "  GPS Week / Seconds of Week",
                            "  --------------------------------------------------",
                            "  Week            : 1930",
                            "  Seconds of Week : 18.000  s",
                            "  Day of week     : 0  (Sun)",
                            "  Time of day     : 00:00:18.000",
                            "",
                            "  --------------------------------------------------",
                            "  Unix Time",
                            "  --------------------------------------------------",
                            "  1,483,228,800.000  s",
                            "  1483228800  s  (integer)",
                            "",
                            "  --------------------------------------------------",
                            "  Notes",
                            "  --------------------------------------------------",
                            "  GPS Epoch : 1980-01-06 00:00:00 UTC",
                            "  Unix Epoch: 1970-01-01 00:00:00 UTC",
                            "  Leap second table current to 2017-01-01 (18s).",
                            "  Update LEAP_SECOND_TABLE if new seconds are announced.",
                            "",
                            "======================================================",
                        }));
}

// Each input through the form; the lines that carry the figures.
struct FormCase {
  corvalen::testing::FormValues values;
  // Cases fill these by position, and since they share one type the compiler cannot notice two
  // swapped figures. They hold the text as printed, thousands separators and decimals included.
  std::string input_label, leap, utc, gpst, week, sow, day, time_of_day, unix_real, unix_whole;
};

// Cases print as the values entered.
void PrintTo(const FormCase& c, std::ostream* os) { *os << entered(c.values); }

class GpsTimeForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(GpsTimeForm, ReportsEveryRepresentation) {
  const FormCase& c = GetParam();
  const Report r(accepted_report<GPSTimeConverterTool>(c.values));
  // The line numbers below hold for a report of exactly this length. Stopping here gives one clear
  // failure when the layout changes, rather than a series of mismatches against the wrong lines.
  ASSERT_EQ(r.lines.size(), 39u);
  EXPECT_EQ(r[4], "  Input type      : " + c.input_label);
  EXPECT_EQ(r[5], "  Leap seconds    : " + c.leap + "  (GPST = UTC + " + c.leap + "s)");
  EXPECT_EQ(r[10], "  " + c.utc + "  UTC");
  EXPECT_EQ(r[15], "  " + c.gpst + "  GPST");
  EXPECT_EQ(r[20], "  Week            : " + c.week);
  EXPECT_EQ(r[21], "  Seconds of Week : " + c.sow + "  s");
  EXPECT_EQ(r[22], "  Day of week     : " + c.day);
  EXPECT_EQ(r[23], "  Time of day     : " + c.time_of_day);
  // This figure is rounded to milliseconds, while the integer line below it drops the fraction.
  // The two can therefore differ by a second: 1483228841.9996 prints as 1,483,228,842.000 and as
  // 1483228841.
  EXPECT_EQ(r[28], "  " + c.unix_real + "  s");
  EXPECT_EQ(r[29], "  " + c.unix_whole + "  s  (integer)");
  EXPECT_EQ(r[36], "  Leap second table current to 2017-01-01 (" + c.leap + "s).");
}

// Worked case: 2025-05-08 is a Thursday, day 4, so noon UTC gives 4 x 86400 + 43200 + 18 = 388,818
// seconds of week. For week 1930 and SOW 5 the offset is still 17, because GPST midnight comes
// before the leap second ends, and UTC reads 00:00:05 - 17 s = 23:59:48 on the day before. SOW
// 17.25 falls inside the inserted second: UTC prints 23:59:60.250, while the Unix figure is the
// one that a quarter second past midnight would have. Cases without input_type use the form's
// default, UTC.
INSTANTIATE_TEST_SUITE_P(
    Figures, GpsTimeForm,
    ::testing::Values(
        FormCase{{{"utc_str", "2016-12-31 23:59:59.999"}}, "UTC", "17", "2016-12-31  23:59:59.999",
                 "2017-01-01  00:00:16.999", "1930", "16.999", "0  (Sun)", "00:00:16.999", "1,483,228,799.999",
                 "1483228799"},
        FormCase{{{"utc_str", "2025-05-08 12:00:00.000"}}, "UTC", "18", "2025-05-08  12:00:00.000",
                 "2025-05-08  12:00:18.000", "2365", "388,818.000", "4  (Thu)", "12:00:18.000",
                 "1,746,705,600.000", "1746705600"},
        FormCase{{{"utc_str", "1980-01-06 00:00:00.0"}}, "UTC", "0", "1980-01-06  00:00:00.000",
                 "1980-01-06  00:00:00.000", "0", "0.000", "0  (Sun)", "00:00:00.000", "315,964,800.000",
                 "315964800"},
        FormCase{{{"utc_str", "1981-07-01 00:00:00.0"}}, "UTC", "1", "1981-07-01  00:00:00.000",
                 "1981-07-01  00:00:01.000", "77", "259,201.000", "3  (Wed)", "00:00:01.000", "362,793,600.000",
                 "362793600"},
        FormCase{{{"utc_str", "1981-06-30 23:59:59.5"}}, "UTC", "0", "1981-06-30  23:59:59.500",
                 "1981-06-30  23:59:59.500", "77", "259,199.500", "2  (Tue)", "23:59:59.500", "362,793,599.500",
                 "362793599"},
        // Microseconds are kept; time stamps truncate them, the seconds of week round them.
        FormCase{{{"utc_str", "2025-05-08 12:00:00.123999"}}, "UTC", "18", "2025-05-08  12:00:00.123",
                 "2025-05-08  12:00:18.123", "2365", "388,818.124", "4  (Thu)", "12:00:18.124",
                 "1,746,705,600.124", "1746705600"},
        // A fraction that rounds up to the next minute carries into it.
        FormCase{{{"utc_str", "2017-01-01 00:00:41.9996"}}, "UTC", "18", "2017-01-01  00:00:41.999",
                 "2017-01-01  00:00:59.999", "1930", "60.000", "0  (Sun)", "00:01:00.000", "1,483,228,842.000",
                 "1483228841"},
        FormCase{{{"input_type", "gpst"}, {"gpst_str", "2017-01-01 00:00:05.000"}}, "GPST", "17",
                 "2016-12-31  23:59:48.000", "2017-01-01  00:00:05.000", "1930", "5.000", "0  (Sun)",
                 "00:00:05.000", "1,483,228,788.000", "1483228788"},
        // The GPST reading comes back unchanged next to a leap second.
        FormCase{{{"input_type", "gpst"}, {"gpst_str", "1990-01-01 00:00:06.000"}}, "GPST", "6",
                 "1990-01-01  00:00:00.000", "1990-01-01  00:00:06.000", "521", "86,406.000", "1  (Mon)",
                 "00:00:06.000", "631,152,000.000", "631152000"},
        // A GPST reading inside the inserted second: UTC reads 23:59:60.
        FormCase{{{"input_type", "gpst"}, {"gpst_str", "1990-01-01 00:00:05.5"}}, "GPST", "5",
                 "1989-12-31  23:59:60.500", "1990-01-01  00:00:05.500", "521", "86,405.500", "1  (Mon)",
                 "00:00:05.500", "631,152,000.500", "631152000"},
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "0"}, {"gps_sow", "0"}}, "GPS Week / SOW", "0",
                 "1980-01-06  00:00:00.000", "1980-01-06  00:00:00.000", "0", "0.000", "0  (Sun)", "00:00:00.000",
                 "315,964,800.000", "315964800"},
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1930"}, {"gps_sow", "18"}}, "GPS Week / SOW", "18",
                 "2017-01-01  00:00:00.000", "2017-01-01  00:00:18.000", "1930", "18.000", "0  (Sun)",
                 "00:00:18.000", "1,483,228,800.000", "1483228800"},
        // Week and SOW come back as entered next to a leap second.
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1930"}, {"gps_sow", "5"}}, "GPS Week / SOW", "17",
                 "2016-12-31  23:59:48.000", "2017-01-01  00:00:05.000", "1930", "5.000", "0  (Sun)",
                 "00:00:05.000", "1,483,228,788.000", "1483228788"},
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1930"}, {"gps_sow", "0"}}, "GPS Week / SOW", "17",
                 "2016-12-31  23:59:43.000", "2017-01-01  00:00:00.000", "1930", "0.000", "0  (Sun)",
                 "00:00:00.000", "1,483,228,783.000", "1483228783"},
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1930"}, {"gps_sow", "17.25"}}, "GPS Week / SOW",
                 "17", "2016-12-31  23:59:60.250", "2017-01-01  00:00:17.250", "1930", "17.250", "0  (Sun)",
                 "00:00:17.250", "1,483,228,800.250", "1483228800"},
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1000"}, {"gps_sow", "604799.999"}},
                 "GPS Week / SOW", "13", "1999-03-13  23:59:46.999", "1999-03-13  23:59:59.999", "1000",
                 "604,799.999", "6  (Sat)", "23:59:59.999", "921,369,586.999", "921369586"},
        // The very end of a week, rounded to the millisecond, is the end of Saturday.
        FormCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1000"}, {"gps_sow", "604799.9996"}},
                 "GPS Week / SOW", "13", "1999-03-13  23:59:46.999", "1999-03-13  23:59:59.999", "1000",
                 "604,800.000", "6  (Sat)", "24:00:00.000", "921,369,587.000", "921369586"},
        FormCase{{{"input_type", "unix"}, {"unix_ts", "315964800"}}, "Unix Time", "0", "1980-01-06  00:00:00.000",
                 "1980-01-06  00:00:00.000", "0", "0.000", "0  (Sun)", "00:00:00.000", "315,964,800.000",
                 "315964800"},
        FormCase{{{"input_type", "unix"}, {"unix_ts", "1746705600.25"}}, "Unix Time", "18",
                 "2025-05-08  12:00:00.250", "2025-05-08  12:00:18.250", "2365", "388,818.250", "4  (Thu)",
                 "12:00:18.250", "1,746,705,600.250", "1746705600"}));

// The variable before carries the offset of the previous entry, starting from 0 at the GPS epoch.
// One microsecond ahead of a table date the old offset must still hold, and at midnight the new
// one. Past the last entry its offset stays in force up to the end of the year 9999.
TEST(GpsTimeLeapSeconds, OffsetChangesAtMidnightOfEveryTableDate) {
  EXPECT_EQ(leap_seconds_at(GPS_EPOCH_UTC), 0);
  int before = 0;
  for (const auto& entry : LEAP_SECOND_TABLE) {
    const DateTime d{entry.from};
    EXPECT_EQ(leap_seconds_at(d - microseconds{1}), before) << entry.offset;
    EXPECT_EQ(leap_seconds_at(d), entry.offset);
    // Steps of exactly one, in ascending order, are what lets ReadingsInsideAnInsertedSecond take
    // entry.offset - 1 as the offset in force before the date.
    EXPECT_EQ(entry.offset, before + 1);
    before = entry.offset;
  }
  EXPECT_EQ(leap_seconds_at(at("9999-12-31 23:59:59.999999")), 18);
  EXPECT_EQ(LEAP_SECOND_TABLE.front().from, std::chrono::sys_days{std::chrono::year{1981} / 7 / 1});
  EXPECT_EQ(LEAP_SECOND_TABLE.back().from, std::chrono::sys_days{std::chrono::year{2017} / 1 / 1});
}

// Around every leap second, each UTC instant converts to GPST and to week and
// SOW, and both come back to the same instant with the same readings.
TEST(GpsTimeLeapSeconds, RoundTripAcrossEveryTableEntry) {
  for (const auto& entry : LEAP_SECOND_TABLE) {
    const DateTime d{entry.from};
    // The steps fall on both sides of midnight, where the offset changes. The last one equals the
    // offset itself: UTC then shows the clock reading that GPST showed at UTC midnight, so a
    // lookup that confuses the two scales would be caught.
    for (const microseconds step : {microseconds{-2'000'000}, microseconds{-1'000'000}, microseconds{-1},
                                    microseconds{0}, microseconds{500'000}, microseconds{1'000'000},
                                    microseconds{seconds{entry.offset}}}) {
      const DateTime utc = d + step;
      const ConversionRecord r = utc_to_all(utc);
      EXPECT_EQ(r.gpst, utc + seconds{r.leap_secs});
      EXPECT_FALSE(r.leap_second);
      // The GPS inputs must find the offset from a GPS reading, which is already past midnight
      // while UTC is not. For the 2017 entry, UTC 23:59:59.999999 is GPST 00:00:16.999999 on the
      // next day, and the way back must still pick 17. The seconds of week are compared without a
      // tolerance, so they have to keep the microseconds in both directions.
      for (const ConversionRecord& back : {gpst_to_all(r.gpst), gps_week_sow_to_all(r.gps_week, r.gps_sow)}) {
        EXPECT_EQ(back.utc, utc) << clock_text(utc);
        EXPECT_EQ(back.gpst, r.gpst) << clock_text(utc);
        EXPECT_EQ(back.gps_week, r.gps_week);
        EXPECT_EQ(back.gps_sow, r.gps_sow);
        EXPECT_EQ(back.leap_secs, r.leap_secs);
        EXPECT_FALSE(back.leap_second);
      }
    }
  }
}

// The GPS readings of the inserted second itself have no UTC reading of
// their own: they keep their GPST and are marked, UTC reading 23:59:60.
TEST(GpsTimeLeapSeconds, ReadingsInsideAnInsertedSecond) {
  for (const auto& entry : LEAP_SECOND_TABLE) {
    const DateTime d{entry.from};
    // For the 2017 entry, with offset 18, this is GPST 00:00:17. The inserted second covers the
    // readings from here up to, but not including, 00:00:18.
    const DateTime first = d + seconds{entry.offset - 1};  // GPST when UTC reads 23:59:60.000
    for (const auto into : {microseconds{0}, microseconds{250000}, microseconds{999999}}) {
      const ConversionRecord r = gpst_to_all(first + into);
      EXPECT_TRUE(r.leap_second) << clock_text(first + into);
      EXPECT_EQ(r.gpst, first + into);
      EXPECT_EQ(r.leap_secs, entry.offset - 1);
      // The stored UTC runs into the first second after midnight, because the old offset is
      // subtracted: GPST 00:00:17.25 - 17 s = 00:00:00.25. GPST 00:00:18.25 yields the same UTC
      // with offset 18, so the leap_second flag and leap_secs are needed to tell the two apart.
      EXPECT_EQ(r.utc, d + into);
      const std::string report = gps_time_report(r, "GPST");
      // The inserted second closes the day before the table date, so the report must print that
      // earlier date with 23:59:60, although r.utc already lies on the new day.
      const auto day_before = std::chrono::year_month_day{entry.from - std::chrono::days{1}};
      EXPECT_NE(report.find(fmt::format("  {:04d}-{:02d}-{:02d}  23:59:60.", static_cast<int>(day_before.year()),
                                        static_cast<unsigned>(day_before.month()),
                                        static_cast<unsigned>(day_before.day()))),
                std::string::npos)
          << report;
    }
    // One microsecond before the inserted second and exactly one second after its start are
    // ordinary readings again. The later one is midnight UTC of the table date.
    EXPECT_FALSE(gpst_to_all(first - microseconds{1}).leap_second);
    EXPECT_FALSE(gpst_to_all(first + seconds{1}).leap_second);
    EXPECT_EQ(gpst_to_all(first + seconds{1}).utc, d);
  }
}

// A double of this size has steps of about 0.24 microseconds, just fine enough to tell the two
// inputs apart. One must round down to .123456 and the other up to .123457, so cutting off the
// digits would fail the second check.
TEST(GpsTimeConversions, UnixTimestampsTakeTheNearestMicrosecond) {
  EXPECT_EQ(unix_to_all(1746705600.1234564).utc, at("2025-05-08 12:00:00.123456"));
  EXPECT_EQ(unix_to_all(1746705600.1234566).utc, at("2025-05-08 12:00:00.123457"));
  EXPECT_EQ(unix_to_all(315964800).gps_week, 0);
}

// These calls skip the form's own checks, so the conversion functions must hold the limits
// themselves. 9999-12-31 23:59:50 is a valid UTC time, yet adding 18 seconds lands at 00:00:08 in
// the year 10000, which is refused.
TEST(GpsTimeConversions, RangeEndsRefusedNotWrapped) {
  const std::string out_of_range = "Date value out of range: the result falls outside the years 1 to 9999.";
  const auto message = [](auto&& call) { return corvalen::testing::message_of<corvalen::ValueError>(call); };
  EXPECT_EQ(message([] { utc_to_all(at("9999-12-31 23:59:50")); }), out_of_range);  // its GPST is in 10000
  // This week number fits in 64 bits, but its product with 604800 seconds does not. The range has
  // to be judged before the multiplication can overflow. A negative week gets the range message
  // here, whereas the form has its own message for it.
  EXPECT_EQ(message([] { gps_week_sow_to_all(4'000'000'000'000'000'000LL, 0); }), out_of_range);
  EXPECT_EQ(message([] { gps_week_sow_to_all(-4'000'000'000'000'000'000LL, 0); }), out_of_range);
  // Converting a double this large to an integer type is undefined in C++, so the limit must be
  // applied while the value is still floating point.
  EXPECT_EQ(message([] { unix_to_all(1e300); }), out_of_range);
  EXPECT_EQ(message([] { unix_to_all(-1e300); }), out_of_range);
  EXPECT_EQ(message([] { unix_to_all(253402300800.0); }), out_of_range);  // 10000-01-01
  EXPECT_EQ(message([] { unix_to_all(std::numeric_limits<double>::infinity()); }),
            "Unix timestamp must be a finite number.");
  EXPECT_EQ(message([] { unix_to_all(std::nan("")); }), "Unix timestamp must be a finite number.");
  // The last GPS reading of the range still converts.
  const ConversionRecord last = gpst_to_all(at("9999-12-31 23:59:59.999999"));
  EXPECT_EQ(clock_text(last.utc), "9999-12-31 23:59:41.999");
  EXPECT_EQ(gps_week_sow_to_all(last.gps_week, last.gps_sow).gpst, last.gpst);
}

// Month, day and the time fields may have one digit, blanks may be repeated or be a tab, and the
// fraction may have up to six digits or be absent. The expected texts show that clock_text pads
// the fields and cuts the fraction to milliseconds.
TEST(GpsTimeText, AcceptedDateTimes) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"2025-05-08 12:00:00.000", "2025-05-08 12:00:00.000"},
      {"2025-05-08 12:00:00", "2025-05-08 12:00:00.000"},
      {"2025-5-8 1:2:3.5", "2025-05-08 01:02:03.500"},
      {"2025-05-08     12:00:00.123456", "2025-05-08 12:00:00.123"},
      {"2025-05-08\t12:00:00", "2025-05-08 12:00:00.000"},
      {"2024-02-29 23:59:59.999999", "2024-02-29 23:59:59.999"},
      {"0001-01-01 00:00:00", "0001-01-01 00:00:00.000"},
  };
  for (const auto& [text, expected] : cases) {
    const auto t = parse_datetime_text(text);
    ASSERT_TRUE(t.has_value()) << text;
    EXPECT_EQ(clock_text(*t), expected) << text;
  }
  // Guards the scaling of a short fraction: ".5" means 500000 microseconds, not 5.
  EXPECT_EQ(*parse_datetime_text("2025-05-08 12:00:00.5") - *parse_datetime_text("2025-05-08 12:00:00"),
            microseconds{500000});
}

// The date and time must match the pattern and also exist: 2025 has no February 29, and year 0000
// lies below the range. Second 60 is refused too, so the 23:59:60 that a report can print for a
// GPS input cannot be typed back in as a UTC time.
TEST(GpsTimeText, RefusedDateTimes) {
  for (const char* text :
       {"2025-05-08T12:00:00", "2025/05/08 12:00:00", "2025-05-08 12:00", "2025-05-08 12:00:00.1234567",
        "2025-05-08 12:00:60", "2025-05-08 24:00:00", "2025-05-08 12:60:00", "2025-02-29 12:00:00",
        "2025-13-01 12:00:00", "2025-00-10 12:00:00", "2025-05-00 12:00:00", "25-05-08 12:00:00",
        "2025-05-08 12:00:00.", "2025-05-08 12:00:00 UTC", "2025-05-08", "2025-005-08 12:00:00",
        "2025-05-08 012:00:00", "0000-01-01 00:00:00", ""}) {
    EXPECT_FALSE(parse_datetime_text(text).has_value()) << text;
  }
}

using ErrorCase = corvalen::testing::RefusalCase;

// Two lists of cases feed this suite. In the one for very large weeks, 9223372036854775807 already
// counts as too large, while one less passes that check and is stopped by the date range. A week
// that is too large is also reported ahead of a bad seconds value.
class GpsTimeErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case follows a good conversion of a UTC time, whose report must stay.
TEST_P(GpsTimeErrors, ShowTheMessageAndKeepTheReport) {
  corvalen::testing::expect_refused<GPSTimeConverterTool>(GetParam().values, "GPS Time Converter \u2013 Error",
                                                          GetParam().message,
                                                          {{"input_type", "utc"}, {"utc_str", "2025-05-08 12:00:00"}});
}

// Starts with the quote that closes the echoed input, so a case supplies the message up to the
// last character typed. The echo has its outer blanks removed, as the first case shows.
const std::string FORMAT_HINT = "'\nExpected: YYYY-MM-DD HH:MM:SS.sss  (e.g. 2025-05-08 12:00:00.000)";

// Several cases hold two bad fields to fix the order of the checks. Week -1 with seconds "x"
// reports the seconds, so both texts are parsed before a range is looked at, and -1 with -1
// reports the week first. The seconds limit is 604800 itself, exclusive: 604799.9996 converts in
// the figures above although the message names 604799. The input nan needs its own care, since it
// compares false with both limits. 315964799.9 must not be rounded up to the epoch.
INSTANTIATE_TEST_SUITE_P(
    Messages, GpsTimeErrors,
    ::testing::Values(
        ErrorCase{{{"utc_str", "  2025-05-08T12:00:00 "}}, "Invalid UTC format: '2025-05-08T12:00:00" + FORMAT_HINT},
        ErrorCase{{{"input_type", "gpst"}, {"gpst_str", "2025/05/08 12:00:00"}},
                  "Invalid GPST format: '2025/05/08 12:00:00" + FORMAT_HINT},
        ErrorCase{{{"utc_str", "1980-01-05 23:59:59"}}, "UTC date must be on or after the GPS epoch: 1980-01-06."},
        ErrorCase{{{"input_type", "gpst"}, {"gpst_str", "1980-01-05 23:59:59.999"}},
                  "GPST date must be on or after the GPS epoch: 1980-01-06."},
        ErrorCase{{{"utc_str", "9999-12-31 23:59:59"}},
                  "Date value out of range: the result falls outside the years 1 to 9999."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1.5"}, {"gps_sow", "-1"}},
                  "'1.5' is not a valid integer for GPS Week"},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "-1"}, {"gps_sow", "x"}},
                  "'x' is not a valid number for Seconds of Week"},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "-1"}, {"gps_sow", "-1"}},
                  "GPS Week cannot be negative."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "0"}, {"gps_sow", "604800"}},
                  "Seconds of Week must be between 0 and 604799."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "0"}, {"gps_sow", "nan"}},
                  "Seconds of Week must be between 0 and 604799."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "0"}, {"gps_sow", "-0.001"}},
                  "Seconds of Week must be between 0 and 604799."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "600000"}, {"gps_sow", "0"}},
                  "Date value out of range: the result falls outside the years 1 to 9999."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "0"}},
                  "Unix timestamp is before the GPS epoch (1980-01-06).\nEnter a value \u2265 315964800."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "315964799.9"}},
                  "Unix timestamp is before the GPS epoch (1980-01-06).\nEnter a value \u2265 315964800."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "nan"}}, "Unix timestamp must be a finite number."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "inf"}}, "Unix timestamp must be a finite number."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "1e300"}},
                  "Date value out of range: the result falls outside the years 1 to 9999."},
        ErrorCase{{{"input_type", "unix"}, {"unix_ts", "1,5"}}, "'1,5' is not a valid number for Unix Timestamp"}));

// Whole numbers of 64 bits and more are whole numbers: the week has a
// lower bound only, so a larger one is too large, never invalid.
INSTANTIATE_TEST_SUITE_P(
    WholeNumbersBeyond64Bits, GpsTimeErrors,
    ::testing::Values(
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "99999999999999999999"}, {"gps_sow", "0"}},
                  "GPS Week is too large."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "9223372036854775808"}, {"gps_sow", "0"}},
                  "GPS Week is too large."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "9223372036854775807"}, {"gps_sow", "0"}},
                  "GPS Week is too large."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "1_000_000_000_000_000_000_000"}, {"gps_sow", "-1"}},
                  "GPS Week is too large."},
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "-99999999999999999999"}, {"gps_sow", "0"}},
                  "GPS Week cannot be negative."},
        // Within 64 bits, a week past the year 9999 leaves the date range.
        ErrorCase{{{"input_type", "gps_week_sow"}, {"gps_week", "9223372036854775806"}, {"gps_sow", "0"}},
                  "Date value out of range: the result falls outside the years 1 to 9999."}));

TEST(GpsTimeFormTest, PanelsSwitchInPlaceAndKeepTheirTexts) {
  Fixture f;
  GPSTimeConverterTool& tool = *f.tool;
  f.panel->show();
  // The loop below indexes four entries, so a shorter list has to end the test here.
  ASSERT_EQ(tool._input_frames.size(), 4u);
  const std::vector<std::string> order{"utc", "gpst", "gps_week_sow", "unix"};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(tool._input_frames[i].first, order[i]);

  const auto shown = [&] {
    std::vector<std::string> keys;
    for (const auto& [key, panel] : tool._input_frames) {
      // isVisibleTo asks whether the slot would show inside the panel, whatever the state of the
      // window around it.
      if (corvalen::ui::slot_of(panel)->isVisibleTo(f.panel.get())) keys.push_back(key);
    }
    return keys;
  };
  // The chosen panel sits right above the Convert panel, where every panel shows.
  const auto panel_top = [&](const std::string& key) {
    for (const auto& [k, panel] : tool._input_frames) {
      if (k == key) return corvalen::ui::slot_of(panel)->geometry().top();
    }
    return -1;
  };
  EXPECT_EQ(shown(), std::vector<std::string>{"utc"});
  // Qt normally lays widgets out later, from the event loop, which does not run in between here.
  // Without this call the geometry read next could be stale.
  f.panel->layout()->activate();
  const int top = panel_top("utc");
  f.set({{"utc_str", "2020-02-02 02:02:02"}, {"input_type", "gps_week_sow"}, {"gps_week", "2100"}});
  EXPECT_EQ(shown(), std::vector<std::string>{"gps_week_sow"});
  f.panel->layout()->activate();
  EXPECT_EQ(panel_top("gps_week_sow"), top);
  const QWidget* bottom = corvalen::ui::slot_of(tool._bottom_frame);
  for (const auto& [key, panel] : tool._input_frames) {
    if (key == "gps_week_sow") {
      // QRect::bottom() is the last pixel row inside the rectangle, so + 1 gives the row where the
      // next widget starts. Equality means there is no gap left by the hidden panels.
      EXPECT_EQ(corvalen::ui::slot_of(panel)->geometry().bottom() + 1, bottom->geometry().top());
    }
  }
  f.set({{"input_type", "unix"}});
  EXPECT_EQ(shown(), std::vector<std::string>{"unix"});
  // Converts with the UTC text that was entered before two panel switches, which proves that the
  // kept text is also the one used.
  f.set({{"input_type", "utc"}}).press();
  EXPECT_EQ(shown(), std::vector<std::string>{"utc"});
  EXPECT_EQ(tool.get("utc_str"), "2020-02-02 02:02:02");
  EXPECT_EQ(tool.get("gps_week"), "2100");
  EXPECT_EQ(Report(f.report())[10], "  2020-02-02  02:02:02.000  UTC");
}

TEST(GpsTimeFormTest, ClockDefaultsAreOneReadingOfNow) {
  const DateTime before = std::chrono::floor<microseconds>(std::chrono::system_clock::now());
  Fixture f;
  const DateTime after = std::chrono::floor<microseconds>(std::chrono::system_clock::now());
  const std::string utc_text = f.tool->get("utc_str");
  const auto utc = parse_datetime_text(utc_text);
  const auto gpst = parse_datetime_text(f.tool->get("gpst_str"));
  ASSERT_TRUE(utc && gpst) << utc_text;
  EXPECT_EQ(utc_text.size(), 23u);  // YYYY-MM-DD HH:MM:SS.mmm
  // An exact difference shows that both fields come from a single clock reading, as two readings
  // could straddle a millisecond. The 18 is the offset of the last table entry.
  EXPECT_EQ(*gpst - *utc, seconds{18});
  // The field holds milliseconds only, so its value may lie up to 999 microseconds before the time
  // taken above. The lower bound is floored in the same way. The upper bound needs no such step,
  // because cutting digits can only make the value smaller.
  EXPECT_GE(*utc, std::chrono::floor<std::chrono::milliseconds>(before));
  EXPECT_LE(*utc, after);
  EXPECT_EQ(f.tool->get("gps_week"), "0");
  EXPECT_EQ(f.tool->get("gps_sow"), "0");
  EXPECT_EQ(f.tool->get("unix_ts"), "0");
  EXPECT_EQ(f.tool->get("input_type"), "utc");
}

TEST(GpsTimeFormTest, RunnerConvertsFromTheCommandLine) {
  const auto r = corvalen::testing::run_runner(
      {"GPS Time Converter", "input_type=gps_week_sow", "gps_week=2365", "gps_sow=388818"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Report(r.out)[10], "  2025-05-08  12:00:00.000  UTC");
}

}  // namespace
