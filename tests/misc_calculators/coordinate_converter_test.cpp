/*
 * Checks the coordinate converter at two levels: the conversion and formatting functions are
 * called directly, and the form is driven by setting entries by key, pressing its button and
 * reading the report or the error dialog. Expected texts are typed out rather than computed with
 * the functions under test, so a shared mistake cannot hide. Entries a form test does not set keep
 * the tool's defaults, and several expectations depend on that. The last tests look at the panels
 * themselves: which ones show, what they keep and how much room they take.
 */
#include "coordinate_converter.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::ToolFixture;

// Each argument is a finished row: the latitude padded to 27 characters, then the longitude. The
// degree sign counts as one character there although it takes two bytes in UTF-8, so 48.462500° N
// (12 characters) is followed by 15 spaces.
std::string report_of(const std::string& dd, const std::string& dmm, const std::string& dms) {
  const std::string rule(56, '=');
  const std::string dashes = "  " + std::string(52, '-');
  return join_lines({rule, "  COORDINATE CONVERSION RESULTS", rule, "",
                     "  Format                         Latitude                   Longitude", dashes,
                     "  Decimal Degrees                " + dd, "  Degrees Decimal Minutes        " + dmm,
                     "  Degrees Minutes Seconds        " + dms, dashes, "", rule});
}

// The three default entry sets describe one position.
const std::string kDefaultReport = report_of("48.462500° N               123.365600° W",
                                             "48°  27.7500' N            123°  21.9360' W",
                                             "48°  27'  45.000\" N        123°  21'  56.160\" W");

TEST(CoordinateConverterTool, EveryNotationOfTheDefaultsGivesTheSameReport) {
  for (const char* notation : {"dd", "dmm", "dms"}) {
    SCOPED_TRACE(notation);
    // Only the notation is set, so each round reads a different set of default entries. A default
    // changed in one notation but not in the others fails here.
    EXPECT_EQ(accepted_report<CoordinateConverterTool>({{"input_fmt", notation}}), kDefaultReport);
  }
}

// Zero has no sign to carry a direction, so the chosen S must survive into the report. 180 East is
// accepted as it stands and is not turned into 180 West.
TEST(CoordinateConverterTool, ZeroSouthAndAntimeridianEast) {
  EXPECT_EQ(accepted_report<CoordinateConverterTool>(
                {{"lat_dd", "0"}, {"lat_hem", "South"}, {"lon_dd", "180"}, {"lon_hem", "East"}}),
            report_of("0.000000° S                180.000000° E",
                      "0°  0.0000' S              180°  0.0000' E",
                      "0°  00'  00.000\" S         180°  00'  00.000\" E"));
}

struct FormatCase {
  double x;
  const char* h;
  const char* dd;
  const char* dmm;
  const char* dms;
};

// The carry must follow the rounding to the printed decimals. For 10.9999999 the minutes are
// 59.999994, which four decimals would print as 60.0000, so 11°  0.0000' is expected. In 5.5 +
// 59.9999 / 3600 the seconds round to 60.000 and turn 30' into 31' while the degrees stay at 5.
TEST(CoordinateFormats, NotationsOfOneValueWithTheCarryRule) {
  const FormatCase cases[] = {
      {48.4625, "N", "48.462500° N", "48°  27.7500' N", "48°  27'  45.000\" N"},
      {123.3656, "W", "123.365600° W", "123°  21.9360' W", "123°  21'  56.160\" W"},
      {0.0, "S", "0.000000° S", "0°  0.0000' S", "0°  00'  00.000\" S"},
      // Rounds up in every notation: the minutes and seconds carry.
      {10.9999999, "N", "11.000000° N", "11°  0.0000' N", "11°  00'  00.000\" N"},
      // Seconds carry into the minutes without reaching the degrees.
      {5.5 + 59.9999 / 3600, "E", "5.516667° E", "5°  31.0000' E", "5°  31'  00.000\" E"},
      {90.0, "N", "90.000000° N", "90°  0.0000' N", "90°  00'  00.000\" N"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_dd(c.x, c.h), c.dd) << c.x;
    EXPECT_EQ(fmt_dmm(c.x, c.h), c.dmm) << c.x;
    EXPECT_EQ(fmt_dms(c.x, c.h), c.dms) << c.x;
  }
}

TEST(CoordinateConversions, SplitAndJoinDegrees) {
  EXPECT_DOUBLE_EQ(dmm_to_dd(48, 27.75), 48.4625);
  // 27 / 60 + 45 / 3600 = 0.45 + 0.0125, the same 0.4625 that 27.75 minutes give above.
  EXPECT_DOUBLE_EQ(dms_to_dd(48, 27, 45), 48.4625);
  EXPECT_DOUBLE_EQ(dmm_to_dd(48.5, 30), 49.0);  // fractional degrees simply add
  const auto [d, m] = dd_to_dmm(48.4625);
  EXPECT_EQ(d, 48.0);
  // Taking off the whole degrees and multiplying by 60 magnifies the rounding error of the binary
  // fraction, so the minutes get a tolerance while the whole degrees are compared exactly.
  EXPECT_NEAR(m, 27.75, 1e-9);
  const auto [d2, m2, s2] = dd_to_dms(123.3656);
  EXPECT_EQ(d2, 123.0);
  EXPECT_EQ(m2, 21.0);
  // 0.3656 * 60 = 21.936 and 0.936 * 60 = 56.16. The error has been multiplied by 3600 by now,
  // hence the wider tolerance than for minutes.
  EXPECT_NEAR(s2, 56.16, 1e-7);
}

// The rows fix the order of the checks as much as the messages. Minutes are tested before seconds,
// and before the sum is: 89 degrees and 60 minutes make exactly 90, yet the minutes are refused.
// Degrees of inf with minutes of -inf add up to nan, which no range test catches, so the message
// names the first entry that is not finite.
TEST(CoordinateConverterTool, RefusesBadEntriesWithTheirMessages) {
  const testing::RefusalCase cases[] = {
      {{{"lat_dd", "1,5"}}, "'1,5' is not a valid number for Latitude Decimal Degrees"},
      {{{"lat_dd", ""}}, "'' is not a valid number for Latitude Decimal Degrees"},
      {{{"input_fmt", "dmm"}, {"lat_dmm_min", "60"}}, "Lat minutes must be less than 60."},
      // All three DMS entries are read before any test.
      {{{"input_fmt", "dms"}, {"lat_dms_min", "60"}, {"lat_dms_sec", "x"}}, "'x' is not a valid number for Latitude Decimal Seconds"},
      {{{"input_fmt", "dms"}, {"lat_dms_min", "60"}, {"lat_dms_sec", "60"}}, "Lat minutes must be less than 60."},
      {{{"input_fmt", "dms"}, {"lon_dms_sec", "60"}}, "Lon seconds must be less than 60."},
      {{{"lat_dd", "90.000001"}}, "Latitude magnitude cannot exceed 90°."},
      {{{"lon_dd", "180.000001"}}, "Longitude magnitude cannot exceed 180°."},
      {{{"input_fmt", "dmm"}, {"lat_dmm_deg", "89"}, {"lat_dmm_min", "60"}}, "Lat minutes must be less than 60."},
      {{{"lat_dd", "-1"}}, "Enter positive lat value; use hemisphere selector for direction."},
      {{{"input_fmt", "dms"}, {"lat_dms_deg", "-48"}},
       "Enter positive lat value; use hemisphere selector for direction."},
      {{{"lon_dd", "-0.5"}}, "Enter positive lon value; use hemisphere selector for direction."},
      // The latitude is checked completely before the longitude is read.
      {{{"lat_dd", "91"}, {"lon_dd", "junk"}}, "Latitude magnitude cannot exceed 90°."},
      {{{"lat_dd", "inf"}}, "Latitude magnitude cannot exceed 90°."},
      {{{"lat_dd", "-inf"}}, "Enter positive lat value; use hemisphere selector for direction."},
      // nan passes every range test; it is refused by name.
      {{{"lat_dd", "nan"}}, "Latitude decimal degrees must be a finite number."},
      {{{"input_fmt", "dmm"}, {"lon_dmm_min", "NaN"}}, "Longitude decimal minutes must be a finite number."},
      {{{"input_fmt", "dms"}, {"lat_dms_sec", "nan"}}, "Latitude decimal seconds must be a finite number."},
      {{{"input_fmt", "dmm"}, {"lat_dmm_deg", "inf"}, {"lat_dmm_min", "-inf"}},
       "Latitude degrees must be a finite number."},
  };
  testing::expect_refusals<CoordinateConverterTool>(cases, "Coordinate Converter \u2013 Error");
}

TEST(CoordinateConverterTool, LimitsAreInclusiveAndMinutesJustBelowSixtyPass) {
  ToolFixture<CoordinateConverterTool> f;
  // The limit applies to the minutes as typed, not as printed: 59.99999 passes although four
  // decimals would round it to 60.0000.
  f.set({{"input_fmt", "dmm"}, {"lat_dmm_deg", "0"}, {"lat_dmm_min", "59.99999"}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  f.set({{"input_fmt", "dd"}, {"lat_dd", "90"}, {"lon_dd", "180"}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  // N and W come from the default hemispheres, which this test leaves alone.
  EXPECT_NE(f.report().find("90.000000° N               180.000000° W"), std::string::npos) << f.report();
}

TEST(CoordinateConverterTool, SwitchingNotationShowsOnePanelAndKeepsTypedValues) {
  ToolFixture<CoordinateConverterTool> f;
  f.panel->show();
  auto& t = *f.tool;
  // isVisibleTo asks whether a frame would show along with the panel, so the answer does not
  // depend on the window really being on screen.
  auto shown = [&](QWidget* w) { return w->isVisibleTo(f.panel.get()); };
  EXPECT_TRUE(shown(t._lat_dd_frame) && shown(t._lon_dd_frame));
  EXPECT_FALSE(shown(t._lat_dmm_frame) || shown(t._lat_dms_frame) || shown(t._lon_dms_frame));

  // Entries of hidden notations may hold anything.
  f.set({{"lat_dd", "12.5"}, {"lat_dms_sec", "junk"}, {"input_fmt", "dmm"}});
  EXPECT_TRUE(shown(t._lat_dmm_frame) && shown(t._lon_dmm_frame));
  EXPECT_FALSE(shown(t._lat_dd_frame) || shown(t._lon_dd_frame));
  // The seconds entry still holds junk, so an accepted press shows that only the entries of the
  // chosen notation are parsed.
  f.press();
  EXPECT_TRUE(f.dialogs().empty());

  f.set({{"input_fmt", "dd"}}).press();
  // Switching back does not convert the DMM entries into this one; the typed 12.5 returns as it
  // was.
  EXPECT_EQ(t.get("lat_dd"), "12.5");
  EXPECT_NE(f.report().find("12.500000° N"), std::string::npos);
  EXPECT_TRUE(f.dialogs().empty());
}

TEST(CoordinateConverterTool, HiddenPanelsLeaveNoGap) {
  ToolFixture<CoordinateConverterTool> f;
  f.panel->resize(834, 1400);
  f.panel->show();
  // Where the Convert button sits with each notation shown.
  auto button_top = [&](const char* notation) {
    f.set({{"input_fmt", notation}});
    // Nested layouts settle one level per pass of the event loop.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    // Measured in the panel's coordinates, so the frames nested in between do not matter.
    return f.tool->_bottom_frame->mapTo(f.panel.get(), QPoint(0, 0)).y();
  };
  const int dd = button_top("dd");
  const int dmm = button_top("dmm");
  const int dms = button_top("dms");
  // DD, DMM and DMS have one, two and three rows per section, all of one height.
  EXPECT_GT(dmm, dd);
  // Each step adds one row to the latitude section and one to the longitude section, so the two
  // steps must be equal. Space kept for a hidden panel would upset this or the check above.
  EXPECT_EQ(dms - dmm, dmm - dd);
  // Going back must also give the room up again, not only take it when a taller notation is shown.
  EXPECT_EQ(button_top("dd"), dd);
}

}  // namespace
}  // namespace corvalen
