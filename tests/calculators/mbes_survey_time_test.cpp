/*
 * Tests MBESSurveyTimeTool, which plans parallel survey lines over an area and adds up the time to
 * sail them and to turn between them. DEFAULT_REPORT is the shared yardstick: it is compared with
 * a plain run, with what the runner prints, and with the report left standing after a refusal. Two
 * parameterised suites hold the bulk of the cases, one matching the five result rows and the other
 * the error messages. For the result rows, results_of cuts the block out of a real report while
 * results builds the same block from expected figures, so the two must agree on layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mbes_survey_time.h"
#include "support/test_support.h"

namespace {

using corvalen::mbes_survey_time::MBESSurveyTimeTool;
using corvalen::testing::accepted_report;
using corvalen::testing::CaseName;
using corvalen::testing::ToolFixture;
using Values = corvalen::testing::FormValues;

// The dialog title holds an en dash, not a hyphen, and must match exactly.
constexpr const char* ERROR_TITLE = "MBES Survey Time \u2013 Error";

// The swath is 86.6 m and full overlap halves it to a spacing of 43.3 m. The 1852 m width then
// takes round(1852 / 43.3) + 1 = 44 lines. Sailing one line takes 1852 / (5 x 0.5144) = 720 s, so
// the total is (44 x 720 + 43 x 300) / 3600 = 12.38 hours. There is one turn fewer than there are
// lines. The text ends at the last rule without a newline.
const std::string DEFAULT_REPORT =
    "======================================================\n"
    "  MBES SURVEY TIME RESULTS\n"
    "======================================================\n"
    "\n"
    "  Survey Length       :     1.0000  Nautical Miles\n"
    "  Survey Width        :     1.0000  Nautical Miles\n"
    "  Swath Angle         :      120.0  degrees\n"
    "  Required Overlap    :      100.0  %\n"
    "  Average Depth       :    25.0000  Metres\n"
    "  Speed of Advance    :     5.0000  Knots\n"
    "  Transit Time (turn) :       5.00  minutes\n"
    "  Output unit         : Metres\n"
    "\n"
    "  --------------------------------------------------\n"
    "  Result                                Value  Unit\n"
    "  --------------------------------------------------\n"
    "  Total Swath Width                      86.6  m\n"
    "  Line Spacing                           43.3  m\n"
    "  Number of Survey Lines                   44  lines\n"
    "  Total Survey Time                     12.38  decimal hours\n"
    "    ( approx. )                         12h 23m\n"
    "  --------------------------------------------------\n"
    "\n"
    "  Formulas:\n"
    "    Total Swath Width = 2 x depth x tan(swathAngle / 2)\n"
    "    Line Spacing      = TSW - (overlap/100 x TSW/2)\n"
    "    No. of Lines      = ROUND(width / lineSpacing) + 1\n"
    "    Total Time        = (nLines x lineTime + (nLines-1)\n"
    "                        x transitTime) / 3600\n"
    "\n"
    "======================================================";

// The results block (rows 17 to 21) of a report.
std::vector<std::string> results_of(const std::string& report) {
  const auto lines = corvalen::testing::split_lines(report);
  // A short report comes back whole, so the mismatch shows its text and the slice below stays
  // within bounds.
  if (lines.size() < 21) return lines;
  return {lines.begin() + 16, lines.begin() + 21};
}

// The figures are passed as text, already rounded. The approx string must bring its own leading
// spaces to fill 12 characters, as in "     12h 23m", because it is not padded here.
std::vector<std::string> results(const std::string& tsw, const std::string& spacing, const std::string& n,
                                 const std::string& hours, const std::string& approx, const std::string& unit = "m") {
  auto row = [](const std::string& label, const std::string& value, const std::string& tail) {
    // Labels fill 32 columns and values are right-aligned in 10. The subtractions are unsigned, so
    // a longer label or value would wrap to a huge count and make the string constructor throw.
    return "  " + label + std::string(32 - label.size(), ' ') + " " + std::string(10 - value.size(), ' ') + value +
           "  " + tail;
  };
  return {row("Total Swath Width", tsw, unit), row("Line Spacing", spacing, unit), row("Number of Survey Lines", n, "lines"),
          row("Total Survey Time", hours, "decimal hours"), "    ( approx. )" + std::string(20, ' ') + approx};
}

TEST(MBESSurveyTime, DefaultsGiveTheWholeReport) {
  EXPECT_EQ(accepted_report<MBESSurveyTimeTool>({}), DEFAULT_REPORT);
}

TEST(MBESSurveyTime, TheRunnerFindsTheModule) {
  // Looks the tool up by its display name and runs it with no entries, so both the registered name
  // and the printed text have to match.
  corvalen::testing::expect_runner_prints("MBES Survey Time", {}, DEFAULT_REPORT);
}

// A name, the values typed and the result rows expected.
using ResultCase = corvalen::testing::NamedCase<std::vector<std::string>>;

// Carries no state of its own; it exists to bind ResultCase to the parameterised test below.
class MBESSurveyTimeResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(MBESSurveyTimeResults, MatchTheKnownFigures) {
  EXPECT_EQ(results_of(accepted_report<MBESSurveyTimeTool>(GetParam().values)), GetParam().expected);
}

// An overlap of 125 % narrows the spacing to 86.6 - 1.25 x 43.3 = 32.5 m and needs 58 lines, while
// 0.1 % leaves almost the full swath and needs 22. A square kilometre needs round(1000 / 43.3) + 1
// = 24 lines. The hours and minutes are rounded to the nearest minute: 4.509 hours is 4h 30.5m and
// shows as 4h 31m. CaseName() supplies the test names, which googletest needs to be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(
    Figures, MBESSurveyTimeResults,
    ::testing::Values(
        ResultCase{"Defaults", {}, results("86.6", "43.3", "44", "12.38", "     12h 23m")},
        ResultCase{"Kilometres", {{"area_unit", "Kilometres"}}, results("86.6", "43.3", "24", "4.51", "      4h 31m")},
        ResultCase{"Miles", {{"area_unit", "Miles"}}, results("86.6", "43.3", "38", "9.69", "      9h 41m")},
        ResultCase{"SmallestOverlap", {{"overlap", "0.1"}}, results("86.6", "86.6", "22", "6.15", "      6h 09m")},
        ResultCase{"LargestOverlap", {{"overlap", "125"}}, results("86.6", "32.5", "58", "16.35", "     16h 21m")},
        ResultCase{"KilometresPerHour",
                   {{"speed", "10"}, {"speed_unit", "Kilometres per Hour"}},
                   results("86.6", "43.3", "44", "11.73", "     11h 44m")},
        // 23.994 hours: the minutes round up to 60 and carry into the hours.
        ResultCase{"MinutesCarryIntoHours", {{"transit_time", "21.2"}}, results("86.6", "43.3", "44", "23.99", "     24h 00m")},
        ResultCase{"ResultsInUSSurveyFeet",
                   {{"out_unit", "US Survey Feet"}},
                   results("284.1", "142.1", "44", "12.38", "     12h 23m", "US Survey ft")},
        // Long lines show the knot of 0.5144 m/s (0.514444 would give 883.58 hours, 883h 35m).
        ResultCase{"KnotFactor", {{"length", "100"}}, results("86.6", "43.3", "44", "883.66", "    883h 40m")},
        // 100 US survey feet of water: a 105.6 m swath.
        ResultCase{"DepthInUSSurveyFeet",
                   {{"depth", "100"}, {"depth_unit", "US Survey Feet"}},
                   results("105.6", "52.8", "36", "10.12", "     10h 07m")}),
    CaseName());

TEST(MBESSurveyTime, InputBlockShowsTheEntriesInTheirUnits) {
  ToolFixture<MBESSurveyTimeTool> f;
  // Uses a different unit for area, depth and speed, so a row that took its unit from the wrong
  // field, or showed a converted value, would not match.
  f.set({{"length", "2.5"},
         {"width", "0.75"},
         {"area_unit", "Kilometres"},
         {"depth", "82"},
         {"depth_unit", "US Survey Feet"},
         {"speed", "12"},
         {"speed_unit", "Miles per Hour"},
         {"transit_time", "0.2"},
         {"out_unit", "US Survey Feet"}})
      .press();
  const auto lines = corvalen::testing::split_lines(f.report());
  // Index 11 is the highest one read below, so twelve lines are enough.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[4], "  Survey Length       :     2.5000  Kilometres");
  EXPECT_EQ(lines[5], "  Survey Width        :     0.7500  Kilometres");
  EXPECT_EQ(lines[8], "  Average Depth       :    82.0000  US Survey Feet");
  EXPECT_EQ(lines[9], "  Speed of Advance    :    12.0000  Miles per Hour");
  EXPECT_EQ(lines[10], "  Transit Time (turn) :       0.20  minutes");
  EXPECT_EQ(lines[11], "  Output unit         : US Survey Feet");
}

TEST(MBESSurveyTime, InclusiveLimitsAreAccepted) {
  // The smallest length and width are 100 m in whichever unit is chosen, which is 0.053996
  // nautical miles; 0.054 is therefore just enough and 0.0539, or 99.8 m, is refused in the error
  // cases.
  const std::vector<Values> accepted{
      {{"length", "0.1"}, {"width", "0.1"}, {"area_unit", "Kilometres"}},  // exactly 100 m
      {{"length", "0.054"}, {"width", "0.054"}},                           // 100.008 m
      {{"swath_angle", "10"}},
      {{"swath_angle", "178"}},
      {{"overlap", "0.1"}},
      {{"overlap", "125"}},
      {{"depth", "0.1"}},
      {{"depth", "11000"}},
      {{"transit_time", "0.2"}},
      {{"transit_time", "30"}},
  };
  // Only acceptance matters here, so a report that is not empty will do; the figures are checked
  // by the result cases.
  corvalen::testing::expect_accepted<MBESSurveyTimeTool>(accepted,
                                                         [](const std::string& report) { EXPECT_NE(report, ""); });
}

// A name, the values typed and the error message expected.
using ErrorCase = corvalen::testing::NamedCase<std::string>;

// The counterpart of MBESSurveyTimeResults, with a message in place of result rows as the expected
// value.
class MBESSurveyTimeErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MBESSurveyTimeErrors, StopTheRunAndKeepThePreviousReport) {
  // The text handed back must still be the default report, which shows that a refused run neither
  // clears nor replaces what was there.
  EXPECT_EQ(corvalen::testing::expect_refused<MBESSurveyTimeTool>(GetParam().values, ERROR_TITLE, GetParam().expected),
            DEFAULT_REPORT);
}

// Length and width limits are quoted in the chosen area unit, so 100 m reads as 0.054, 0.1 or
// 0.06214. Unlike in the hits per grid cell tool, a speed of nan gets the finite-number message
// and not the one about zero. In TimeOverflows each entry passes its own check, but about 4e301
// lines of 3.6e303 seconds exceed the range of a double, so the result needs a check too. The
// closing cases pair neighbouring fields, which pins the order: length, width, swath, overlap,
// depth, speed, transit time.
INSTANTIATE_TEST_SUITE_P(
    Messages, MBESSurveyTimeErrors,
    ::testing::Values(
        ErrorCase{"NotANumber", {{"length", "1,5"}}, "'1,5' is not a valid number for Length of Survey Area"},
        ErrorCase{"EmptyTransitTime", {{"transit_time", ""}}, "'' is not a valid number for Vessel Transit Time (turn)"},
        ErrorCase{"LengthNauticalMiles", {{"length", "0.0539"}}, "Length must be at least 0.054 Nautical Miles."},
        ErrorCase{"LengthKilometres",
                  {{"length", "0.0999"}, {"area_unit", "Kilometres"}},
                  "Length must be at least 0.1 Kilometres."},
        ErrorCase{"LengthMiles", {{"length", "0.06"}, {"area_unit", "Miles"}}, "Length must be at least 0.06214 Miles."},
        ErrorCase{"WidthMiles", {{"width", "0.06"}, {"area_unit", "Miles"}}, "Width must be at least 0.06214 Miles."},
        ErrorCase{"NegativeWidth", {{"width", "-3"}}, "Width must be at least 0.054 Nautical Miles."},
        ErrorCase{"SwathLow", {{"swath_angle", "9.99"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"SwathHigh", {{"swath_angle", "178.01"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"SwathNan", {{"swath_angle", "nan"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"OverlapLow", {{"overlap", "0.09"}}, "Overlap must be between 0.1 and 125.0 %."},
        ErrorCase{"OverlapHigh", {{"overlap", "125.1"}}, "Overlap must be between 0.1 and 125.0 %."},
        ErrorCase{"OverlapNan", {{"overlap", "NaN"}}, "Overlap must be between 0.1 and 125.0 %."},
        ErrorCase{"DepthLowMetres", {{"depth", "0.09"}}, "Depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"DepthHighMetres", {{"depth", "11000.1"}}, "Depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"DepthLowFeet",
                  {{"depth", "0.3"}, {"depth_unit", "US Survey Feet"}},
                  "Depth must be between 0.3281 and 3.609e+04 US Survey Feet."},
        ErrorCase{"DepthInfinite", {{"depth", "inf"}}, "Depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"SpeedZero", {{"speed", "0"}}, "Speed must be greater than zero."},
        ErrorCase{"SpeedNegative", {{"speed", "-5"}, {"speed_unit", "Miles per Hour"}}, "Speed must be greater than zero."},
        ErrorCase{"TransitLow", {{"transit_time", "0.19"}}, "Transit time must be between 0.2 and 30.0 minutes."},
        ErrorCase{"TransitHigh", {{"transit_time", "30.5"}}, "Transit time must be between 0.2 and 30.0 minutes."},
        ErrorCase{"TransitNan", {{"transit_time", "nan"}}, "Transit time must be between 0.2 and 30.0 minutes."},
        // inf and nan slip past one-sided limits: they are refused by name.
        ErrorCase{"LengthInfinite", {{"length", "inf"}}, "Length of Survey Area must be a finite number."},
        ErrorCase{"LengthNan", {{"length", "nan"}}, "Length of Survey Area must be a finite number."},
        ErrorCase{"WidthInfinite", {{"width", "Infinity"}}, "Width of Survey Area must be a finite number."},
        ErrorCase{"WidthNan", {{"width", "nan"}}, "Width of Survey Area must be a finite number."},
        ErrorCase{"SpeedInfinite", {{"speed", "inf"}}, "Speed of Advance must be a finite number."},
        ErrorCase{"SpeedNan", {{"speed", "nan"}}, "Speed of Advance must be a finite number."},
        // Finite entries whose survey time overflows.
        ErrorCase{"TimeOverflows",
                  {{"width", "1e300"}, {"speed", "1e-300"}},
                  "The survey is too large to compute: check the length, width and speed."},
        // Several wrong entries: the first check in order speaks.
        ErrorCase{"UnreadableBeforeRange", {{"length", "0"}, {"width", "x"}}, "'x' is not a valid number for Width of Survey Area"},
        ErrorCase{"LengthBeforeWidth", {{"length", "0"}, {"width", "0"}}, "Length must be at least 0.054 Nautical Miles."},
        ErrorCase{"WidthBeforeSwath", {{"width", "0"}, {"swath_angle", "0"}}, "Width must be at least 0.054 Nautical Miles."},
        ErrorCase{"SwathBeforeOverlap",
                  {{"swath_angle", "0"}, {"overlap", "0"}},
                  "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"OverlapBeforeDepth", {{"overlap", "0"}, {"depth", "0"}}, "Overlap must be between 0.1 and 125.0 %."},
        ErrorCase{"DepthBeforeSpeed", {{"depth", "0"}, {"speed", "0"}}, "Depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"SpeedBeforeTransit", {{"speed", "0"}, {"transit_time", "0"}}, "Speed must be greater than zero."}),
    CaseName());

}  // namespace
