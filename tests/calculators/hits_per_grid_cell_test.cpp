/*
 * Exercises HitsPerGridCellTool, which works out the sonar range and ping rate itself, writes them
 * into two form fields and then reports the soundings that fall in one grid cell. The tests
 * therefore look at two outputs: the 33-line report, read by fixed line index, and the fields
 * range_display and ping_rate_display. A run reads the entries, refreshes the range field, makes
 * its checks in a set order and goes on to the ping rate and the report. That order is visible
 * from outside, because a refused run can still leave a new range in the form. Tests that look at
 * the fields keep their own ToolFixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "hits_per_grid_cell.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::split_lines;
using testing::ToolFixture;
using Inputs = testing::FormValues;

TEST(HitsPerGridCell, DefaultsFillTheAutoFieldsAndGiveTheFullReport) {
  // The fixture is kept so that the two auto fields can be read before and after the run; they
  // start empty and are filled by it.
  ToolFixture<HitsPerGridCellTool> f;
  EXPECT_EQ(f.tool->get("range_display"), "");
  EXPECT_EQ(f.tool->get("ping_rate_display"), "");
  const std::string report = accepted_report(*f.tool, f.recorder, {});
  EXPECT_EQ(f.tool->get("range_display"), "50.0");
  EXPECT_EQ(f.tool->get("ping_rate_display"), "13.51");
  const std::string rule(54, '=');
  const std::string dashes = "  " + std::string(50, '-');
  // The range is sqrt(25^2 + (25 x tan(60 degrees))^2) = 50 and the swath 2 x 25 x tan(60 degrees)
  // = 86.6. Along the track, 1 / (5 x 0.514444) x 13.51 gives 5.25 pings; across it, 256 / 86.6
  // gives 2.96 hits, shown as 3.0. The total is the product before rounding, 15.5, where the shown
  // 5.25 x 3.0 would give 15.8.
  EXPECT_EQ(report, join_lines({
                            rule,
                            "  HITS PER GRID CELL RESULTS",
                            rule,
                            "",
                            "  Swath Angle         :    120.0  degrees",
                            "  Sonar Range (auto)  :     50.0  Metres  (auto-calculated)",
                            "  Average Depth       :  25.0000  Metres",
                            "  Speed               :   5.0000  Knots",
                            "  Ping Rate (est.)    :    13.51  pings/s",
                            "  Beams per Ping      :      256",
                            "  Swaths per Ping     :        1",
                            "  Grid Cell Size      :   1.0000  Metres",
                            "  Output unit         : Metres",
                            "",
                            dashes,
                            "  Result                                  Value  Unit",
                            dashes,
                            "  Total Swath Width                        86.6  m",
                            "  x Water Depth                             3.5  (ratio)",
                            "  Along-track Pings per Cell               5.25  pings",
                            "  Across-track Hits per Cell                3.0  hits",
                            "  Total Hits per Grid Cell                 15.5  hits",
                            dashes,
                            "",
                            "  Formulas:",
                            "    Range        = sqrt(depth^2 + (depth x tan(swath/2))^2)",
                            "    TSW          = 2 x depth x tan(swathAngle / 2)",
                            "    x Water Depth= TSW / depth",
                            "    Along pings  = (cell / (speed_kts x 0.514444)) x pingRate",
                            "    Across hits  = beams x swaths x (1/TSW) x cell",
                            "    Total hits   = Along pings x Across hits",
                            "",
                            rule,
                        }));
}

TEST(HitsPerGridCell, Variants) {
  struct Case {
    Inputs inputs;
    std::string range_field, ping_field;
    std::string tsw, tsw_unit, along, across, total;
  };
  // The reason for the first row: 50 m is 164.04 US survey feet, shown as 164.0, and that shorter
  // range raises the ping rate from 13.51 to 13.52 and the pings per cell from 5.25 to 5.26. The
  // output unit changes the swath width row but not the counts. Zero swaths per ping are valid and
  // give zero hits. At 10 km/h, or 2.778 m/s, the vessel is faster than at 5 knots, so the pings
  // per cell drop to 13.51 / 2.778 = 4.86.
  const std::vector<Case> cases{
      // The run goes on with the range as shown (164.0 US survey ft, 49.987 m).
      {{{"range_unit", "US Survey Feet"}}, "164.0", "13.52", "86.6", "m", "5.26", "3.0", "15.5"},
      {{{"out_unit", "US Survey Feet"}}, "50.0", "13.51", "284.1", "US Survey ft", "5.25", "3.0", "15.5"},
      {{{"swaths", "0"}}, "50.0", "13.51", "86.6", "m", "5.25", "0.0", "0.0"},
      {{{"speed", "10"}, {"speed_unit", "Kilometres per Hour"}}, "50.0", "13.51", "86.6", "m", "4.86", "3.0",
       "14.4"},
      // The knot factor is 0.514444 m/s (0.5144 would give 52.53 and 1552.7).
      {{{"cell", "10"}}, "50.0", "13.51", "86.6", "m", "52.52", "29.6", "1552.6"},
      // Numbers typed into the auto-calculated fields are replaced and have no effect.
      {{{"range_display", "999"}, {"ping_rate_display", "1"}}, "50.0", "13.51", "86.6", "m", "5.25", "3.0",
       "15.5"},
  };
  for (const auto& c : cases) {
    // The trace shows just the first typed pair, so a new case needs at least one entry: front()
    // on an empty list is undefined.
    SCOPED_TRACE(c.inputs.front().first + "=" + c.inputs.front().second);
    // A new fixture for each case starts with empty auto fields, so a range or rate left by the
    // case before cannot pass for this one's.
    ToolFixture<HitsPerGridCellTool> f;
    const auto lines = split_lines(accepted_report(*f.tool, f.recorder, c.inputs));
    EXPECT_EQ(f.tool->get("range_display"), c.range_field);
    EXPECT_EQ(f.tool->get("ping_rate_display"), c.ping_field);
    ASSERT_EQ(lines.size(), 33u);
    // The expected rows are rebuilt with the report's own widths, 8 characters for an input and 10
    // for a result, so alignment is compared along with the figures.
    EXPECT_EQ(lines[8], "  Ping Rate (est.)    : " + rjust(c.ping_field, 8) + "  pings/s");
    EXPECT_EQ(lines[17], "  Total Swath Width                  " + rjust(c.tsw, 10) + "  " + c.tsw_unit);
    EXPECT_EQ(lines[19], "  Along-track Pings per Cell         " + rjust(c.along, 10) + "  pings");
    EXPECT_EQ(lines[20], "  Across-track Hits per Cell         " + rjust(c.across, 10) + "  hits");
    EXPECT_EQ(lines[21], "  Total Hits per Grid Cell           " + rjust(c.total, 10) + "  hits");
  }
}

TEST(HitsPerGridCell, EntryRowsEchoUnitsAsChosen) {
  // The depth of 82 feet and the 120-degree swath give a range of 82 / cos(60 degrees) = 164 feet,
  // so the range row can be checked by hand. The entries are echoed as typed with their units, and
  // the ratio to the water depth stays 3.5 because it has no unit.
  const auto lines = split_lines(accepted_report<HitsPerGridCellTool>(
      {{"range_unit", "US Survey Feet"}, {"depth", "82"}, {"depth_unit", "US Survey Feet"}, {"speed", "6"},
       {"speed_unit", "Miles per Hour"}, {"cell", "2"}, {"cell_unit", "US Survey Feet"},
       {"out_unit", "US Survey Feet"}}));
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[5], "  Sonar Range (auto)  :    164.0  US Survey Feet  (auto-calculated)");
  EXPECT_EQ(lines[6], "  Average Depth       :  82.0000  US Survey Feet");
  EXPECT_EQ(lines[7], "  Speed               :   6.0000  Miles per Hour");
  EXPECT_EQ(lines[11], "  Grid Cell Size      :   2.0000  US Survey Feet");
  EXPECT_EQ(lines[12], "  Output unit         : US Survey Feet");
  EXPECT_EQ(lines[18], "  x Water Depth                             3.5  (ratio)");
}

TEST(HitsPerGridCell, LimitsAreInclusive) {
  // Speed has no upper limit here and its lower one is exclusive, so a tiny positive 0.001 stands
  // in for the limit itself. Zero is a true limit for the swaths per ping.
  const std::vector<Inputs> cases{
      {{"swath_angle", "10"}}, {{"swath_angle", "178"}}, {{"depth", "1"}},   {{"depth", "11000"}},
      {{"beams", "10"}},       {{"beams", "4096"}},      {{"swaths", "0"}},  {{"swaths", "10"}},
      {{"cell", "0.05"}},      {{"cell", "10000"}},      {{"speed", "0.001"}},
  };
  testing::expect_accepted<HitsPerGridCellTool>(
      cases, [](const std::string& report) { EXPECT_EQ(split_lines(report).size(), 33u); });
}

TEST(HitsPerGridCell, RefusedEntriesShowTheirMessageAndKeepTheReport) {
  const std::string swath = "Swath angle must be between 10.0 and 178.0 degrees.";
  const std::string depth = "Depth must be between 1.0 and 11000.0 m equivalent.";
  const std::string speed = "Speed must be greater than zero.";
  const std::string beams = "Beams must be between 10 and 4096.";
  const std::string swaths = "Swaths per Ping must be between 0 and 10.";
  const std::string cell = "Grid cell must be between 0.05 and 10000.0 m equivalent.";
  // Feet entries are converted before the check: 0.16 US survey feet is 0.0488 m, just under the
  // 0.05 m limit for the cell. Infinite speed has a message of its own because it does pass the
  // test for greater than zero; nan and -inf fail that test and get its message. Beams and swaths
  // must be whole numbers, so '256.5' and even '1e1' are unreadable rather than out of range. The
  // swath is read before the depth, although the depth comes first in the form test below.
  const std::vector<testing::RefusalCase> cases{
      {{{"swath_angle", "9.99"}}, swath},
      {{{"swath_angle", "180"}}, swath},
      {{{"depth", "0.99"}}, depth},
      {{{"depth", "11000.1"}}, depth},
      // The metre limits are quoted whatever the unit: 3.2 US survey ft is under 1 m.
      {{{"depth", "3.2"}, {"depth_unit", "US Survey Feet"}}, depth},
      {{{"speed", "0"}}, speed},
      {{{"speed", "-3"}, {"speed_unit", "Miles per Hour"}}, speed},
      {{{"beams", "9"}}, beams},
      {{{"beams", "4097"}}, beams},
      {{{"swaths", "-1"}}, swaths},
      {{{"swaths", "11"}}, swaths},
      {{{"cell", "0.049"}}, cell},
      {{{"cell", "10000.5"}}, cell},
      {{{"cell", "0.16"}, {"cell_unit", "US Survey Feet"}}, cell},
      // nan and inf never reach a result.
      {{{"swath_angle", "nan"}}, swath},
      {{{"depth", "nan"}}, depth},
      {{{"depth", "inf"}}, depth},
      {{{"speed", "nan"}}, speed},
      {{{"speed", "-inf"}}, speed},
      {{{"speed", "inf"}}, "Speed of Advance must be a finite number."},
      {{{"speed", "Infinity"}, {"speed_unit", "Kilometres per Hour"}}, "Speed of Advance must be a finite number."},
      {{{"cell", "nan"}}, cell},
      // Every entry is read first, then the checks run in their order.
      {{{"swath_angle", "5"}, {"depth", "0"}, {"speed", "0"}, {"beams", "1"}, {"swaths", "20"}, {"cell", "0"}}, swath},
      {{{"depth", "0"}, {"speed", "0"}, {"beams", "1"}, {"swaths", "20"}, {"cell", "0"}}, depth},
      {{{"speed", "0"}, {"beams", "1"}, {"swaths", "20"}, {"cell", "0"}}, speed},
      {{{"speed", "inf"}, {"beams", "1"}, {"swaths", "20"}, {"cell", "0"}}, "Speed of Advance must be a finite number."},
      {{{"beams", "1"}, {"swaths", "20"}, {"cell", "0"}}, beams},
      {{{"swaths", "20"}, {"cell", "0"}}, swaths},
      {{{"swath_angle", "5"}, {"cell", "1 m"}}, "'1 m' is not a valid number for Grid Cell Size"},
      {{{"beams", "256.5"}, {"swaths", "x"}}, "'256.5' is not a valid integer for Beams / Soundings per Ping"},
      {{{"swaths", "1e1"}}, "'1e1' is not a valid integer for Swaths per Ping"},
      {{{"depth", "x"}, {"swath_angle", "y"}}, "'y' is not a valid number for Swath Width"},
  };
  testing::expect_refusals<HitsPerGridCellTool>(cases, "Hits Per Grid Cell \u2013 Error");
}

// Whole numbers of 64 bits and more are whole numbers: out of range, never invalid.
TEST(HitsPerGridCell, WholeNumbersBeyond64BitsAreOutOfRange) {
  const std::string beams = "Beams must be between 10 and 4096.";
  const std::string swaths = "Swaths per Ping must be between 0 and 10.";
  // The values sit just past the 64-bit edges, where a careless conversion would wrap.
  // 18446744073709551616 is 2^64 and would wrap to 0, a valid number of swaths, so the run would
  // wrongly succeed. The entry with spaces, a plus sign and underscores shows that such spelling
  // still reads as a whole number.
  const testing::RefusalCase cases[] = {
      {{{"beams", "9223372036854775808"}}, beams},
      {{{"beams", "99999999999999999999"}}, beams},
      {{{"beams", "-99999999999999999999"}}, beams},
      {{{"beams", " +1_000_000_000_000_000_000_000 "}}, beams},
      {{{"swaths", "18446744073709551616"}}, swaths},
      {{{"swaths", "-9223372036854775809"}}, swaths},
      {{{"swaths", "123456789012345678901234567890"}}, swaths},
      // Read first, checked in order.
      {{{"beams", "99999999999999999999"}, {"swaths", "99999999999999999999"}}, beams},
  };
  testing::expect_refusals<HitsPerGridCellTool>(cases, "Hits Per Grid Cell \u2013 Error");
}

TEST(HitsPerGridCell, RangeFieldIsRefreshedEvenWhenACheckFails) {
  ToolFixture<HitsPerGridCellTool> f;
  // A first run with the defaults fills the ping rate field, so that the later checks can tell an
  // untouched value from an empty one.
  f.press();
  ASSERT_EQ(f.tool->get("ping_rate_display"), "13.51");
  // 200 m at 120 degrees needs a 400 m range; the beams check then fails.
  f.set({{"depth", "200"}, {"beams", "5"}}).press();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.tool->get("range_display"), "400.0");
  // The rate still belongs to the 50 m range: it is worked out after the checks, so a refused run
  // leaves the old value beside the new range.
  EXPECT_EQ(f.tool->get("ping_rate_display"), "13.51");

  // A 180-degree swath is refused, yet the field shows the (huge) range computed for it.
  f.set({{"depth", "25"}, {"beams", "256"}, {"swath_angle", "180"}}).press();
  // The recorder keeps earlier dialogs, so this refusal is the second entry. Depth and beams went
  // back to accepted values to leave the swath as the sole reason for it.
  ASSERT_EQ(f.dialogs().size(), 2u);
  EXPECT_EQ(f.dialogs()[1].message, "Swath angle must be between 10.0 and 178.0 degrees.");
  const std::string huge = f.tool->get("range_display");
  // In floating point, tan(90 degrees) is not infinite but about 1.6e16, so the range is near 4e17
  // and is written out in full with one decimal. Only its length and ending are compared, which
  // leaves the exact digits open.
  EXPECT_GT(huge.size(), 16u) << huge;
  EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
}

TEST(HitsPerGridCell, FormRowsAndDefaults) {
  ToolFixture<HitsPerGridCellTool> f;
  // The two auto fields are expected empty here, since opening the form calculates nothing.
  testing::expect_form_fields(*f.tool, {{"depth", "25"},        {"depth_unit", "Metres"}, {"swath_angle", "120"},
                                        {"range_display", ""},  {"range_unit", "Metres"}, {"speed", "5"},
                                        {"speed_unit", "Knots"}, {"ping_rate_display", ""}, {"beams", "256"},
                                        {"swaths", "1"},        {"cell", "1"},            {"cell_unit", "Metres"},
                                        {"out_unit", "Metres"}});
  testing::expect_labels_shown(
      *f.panel,
      {"This calculator assumes that Beams are Equidistant, and that the sonar range setting will give a full "
       "swath for the Average Depth specified.",
       "Water Column", "Sonar Geometry", "Vessel & Sonar", "Grid", "Output", "Sonar Range Setting",
       "Estimated Ping Rate", "Beams / Soundings per Ping", "degrees  (10 \u2013 178)",
       "(auto-calculated; editable)", "pings/s  (auto-calculated; editable)", "(10 \u2013 4096)", "(0 \u2013 10)"});
}

}  // namespace
}  // namespace corvalen
