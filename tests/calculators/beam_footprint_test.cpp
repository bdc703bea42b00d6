/*
 * Runs BeamFootprintTool through its form and compares the text it gives back, from the whole
 * default report to refused entries and the form's own fields. A case is a set of field names and
 * typed strings laid over the form defaults, so it names only what it changes. Accepted runs
 * return the report, which the tests split into lines and read by fixed index; refused runs are
 * judged by the dialog title and message. The indexes rest on a report of 23 lines, so a row added
 * or dropped moves them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "beam_footprint.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::label_texts;
using testing::split_lines;
using testing::ToolFixture;
using Inputs = testing::FormValues;

// With nothing typed, the across-track size is 2 x 100 x tan(0.25 degrees) = 0.873 and the
// along-track size 2 x 100 x tan(0.5 degrees) = 1.745. The receive beamwidth drives the first and
// the transmit beamwidth the second, so mixing up the two fields would swap these rows.
TEST(BeamFootprint, DefaultsGiveTheFullReport) {
  const std::string rule(52, '=');
  const std::string dashes = "  " + std::string(48, '-');
  EXPECT_EQ(accepted_report<BeamFootprintTool>({}), join_lines({
                            rule,
                            "  BEAM FOOTPRINT SIZE RESULTS",
                            rule,
                            "",
                            "  Transmit Beamwidth :     1.0000  degrees",
                            "  Receive Beamwidth  :     0.5000  degrees",
                            "  Sonar Altitude     :   100.0000  Metres",
                            "  Output unit        : Metres",
                            "",
                            dashes,
                            "  Result                                Value  Unit",
                            dashes,
                            "  Across-Track Diameter                 0.873  m",
                            "  Along-Track Diameter                  1.745  m",
                            "  Total Footprint Area                  1.196  m\u00b2",
                            dashes,
                            "",
                            "  Formulas:",
                            "    Across-Track = 2 x alt x tan(rxBeamwidth / 2)",
                            "    Along-Track  = 2 x alt x tan(txBeamwidth / 2)",
                            "    Area         = pi x alt^2 x tan(tx/2) x tan(rx/2)",
                            "",
                            rule,
                        }));
}

TEST(BeamFootprint, UnitVariants) {
  struct Case {
    Inputs inputs;
    std::vector<std::string> rows;  // report lines 7 to 8 and 13 to 15
  };
  // Feet as output scale the lengths by 3.2808 and the area by its square, about 10.764, which
  // takes 1.196 m² to 12.876. Feet as altitude unit shrink the footprint instead: 100 US survey
  // feet are 30.48 m, so the across-track size is 0.266 m.
  const std::vector<Case> cases{
      {{{"out_unit", "US Survey Feet"}},
       {"  Sonar Altitude     :   100.0000  Metres", "  Output unit        : US Survey Feet",
        "  Across-Track Diameter                 2.863  US Survey ft",
        "  Along-Track Diameter                  5.726  US Survey ft",
        "  Total Footprint Area                 12.876  sq US Survey ft"}},
      {{{"alt_unit", "US Survey Feet"}},
       {"  Sonar Altitude     :   100.0000  US Survey Feet", "  Output unit        : Metres",
        "  Across-Track Diameter                 0.266  m", "  Along-Track Diameter                  0.532  m",
        "  Total Footprint Area                  0.111  m\u00b2"}},
  };
  for (const auto& c : cases) {
    const auto lines = split_lines(accepted_report<BeamFootprintTool>(c.inputs));
    // The assertion is fatal, so a report of another length ends the test before the indexes below
    // can run past its end.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ((std::vector<std::string>{lines[6], lines[7], lines[12], lines[13], lines[14]}), c.rows);
  }
}

TEST(BeamFootprint, LimitsAreInclusive) {
  // 11000 m is 36089.17 US survey feet, so 36089 is the largest whole number of feet still
  // accepted; 36090 appears among the refusals.
  const std::vector<Inputs> cases{
      {{"tx_bw", "0.05"}}, {{"tx_bw", "20"}},        {{"rx_bw", "0.05"}},
      {{"rx_bw", "20"}},   {{"altitude", "0.1"}},    {{"altitude", "11000"}},
      {{"altitude", "36089"}, {"alt_unit", "US Survey Feet"}},
  };
  testing::expect_accepted<BeamFootprintTool>(
      cases, [](const std::string& report) { EXPECT_EQ(split_lines(report).size(), 23u); });
}

TEST(BeamFootprint, RefusedEntriesShowTheirMessageAndKeepTheReport) {
  const std::string tx_msg = "Transmit Beamwidth must be between 0.05 and 20.0 degrees.";
  const std::string rx_msg = "Receive Beamwidth must be between 0.05 and 20.0 degrees.";
  // The altitude limits are quoted in the chosen unit with four significant digits, which turns
  // 11000 into 1.1e+04 and 36089.17 into 3.609e+04. The comparison itself is finer than the quoted
  // text: 11000.01 is refused.
  const std::string alt_m = "Altitude must be between 0.1 and 1.1e+04 Metres.";
  const std::string alt_ft = "Altitude must be between 0.3281 and 3.609e+04 US Survey Feet.";
  // Reading comes before range checking: a transmit beamwidth of 50 is out of range, yet the
  // unreadable altitude '1,5' is what gets reported.
  const std::vector<testing::RefusalCase> cases{
      {{{"tx_bw", "0.0499"}}, tx_msg},
      {{{"tx_bw", "20.001"}}, tx_msg},
      {{{"rx_bw", "0.04"}}, rx_msg},
      {{{"rx_bw", "21"}}, rx_msg},
      {{{"altitude", "0.09"}}, alt_m},
      {{{"altitude", "11000.01"}}, alt_m},
      {{{"altitude", "36090"}, {"alt_unit", "US Survey Feet"}}, alt_ft},
      {{{"altitude", "0.3"}, {"alt_unit", "US Survey Feet"}}, alt_ft},
      // nan fails every range test; inf is out of every range.
      {{{"tx_bw", "nan"}}, tx_msg},
      {{{"rx_bw", "NaN"}}, rx_msg},
      {{{"altitude", "nan"}}, alt_m},
      {{{"altitude", "inf"}}, alt_m},
      {{{"altitude", "-Infinity"}, {"alt_unit", "US Survey Feet"}}, alt_ft},
      // Order: the transmit beamwidth is read and checked first.
      {{{"tx_bw", "30"}, {"rx_bw", "30"}, {"altitude", "0"}}, tx_msg},
      {{{"rx_bw", "30"}, {"altitude", "0"}}, rx_msg},
      {{{"tx_bw", "abc"}, {"rx_bw", "xyz"}}, "'abc' is not a valid number for Transmit Beamwidth"},
      {{{"tx_bw", "50"}, {"altitude", "1,5"}}, "'1,5' is not a valid number for Sonar Altitude"},
      {{{"rx_bw", ""}}, "'' is not a valid number for Receive Beamwidth"},
  };
  testing::expect_refusals<BeamFootprintTool>(cases, "Beam Footprint Size \u2013 Error");
}

TEST(BeamFootprint, WideValuesAreWrittenInFull) {
  // The largest inputs with feet as output give pi x 11000^2 x tan(10 degrees)^2, about 11.8
  // million m² or 127 million square feet: nine digits, a point and three decimals.
  const auto lines = split_lines(accepted_report<BeamFootprintTool>(
      {{"tx_bw", "20"}, {"rx_bw", "20"}, {"altitude", "11000"}, {"out_unit", "US Survey Feet"}}));
  ASSERT_EQ(lines.size(), 23u);
  // Thirteen characters in a field of twelve: nothing cut, the rest of the row shifts.
  EXPECT_TRUE(std::regex_match(lines[14], std::regex(R"(  Total Footprint Area {11}\d{9}\.\d{3}  sq US Survey ft)")))
      << lines[14];
}

TEST(BeamFootprint, FormRowsAndDefaults) {
  ToolFixture<BeamFootprintTool> f;
  testing::expect_form_fields(
      *f.tool,
      {{"rx_bw", "0.5"}, {"tx_bw", "1.0"}, {"altitude", "100"}, {"alt_unit", "Metres"}, {"out_unit", "Metres"}});

  testing::expect_labels_shown(
      *f.panel, {"Note: This calculator computes the size of the nadir footprint. Off-nadir beam "
                 "footprints increase with the steering angle.",
                 "Inputs", "Receive Beamwidth", "Transmit Beamwidth", "degrees  (0.05 \u2013 20)", "Sonar Altitude",
                 "Altitude unit", "Output", "Result unit"});
  // Both beamwidths have the same range hint, so its text has to occur exactly twice on the panel.
  EXPECT_EQ(std::ranges::count(label_texts(*f.panel), "degrees  (0.05 \u2013 20)"), 2);
}

}  // namespace
}  // namespace corvalen
