/*
 * Checks BeamwidthFreqChangeTool, which scales two reference beamwidths by the ratio of reference
 * to new frequency and says whether the beam gets wider, narrower or stays unchanged. One test
 * compares the whole default report; the table of ratios compares just the part cut out by
 * result_block with lines rebuilt from the expected figures. The report has 22 lines, or 25 when a
 * result falls outside 0.05 to 20 degrees and the note is added. The remaining tests cover the
 * limits, the refusal messages with their order, and the form's fields and labels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "beamwidth_freq_change.h"
#include "core/number_text.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::label_texts;
using testing::split_lines;
using testing::ToolFixture;
using Inputs = testing::FormValues;

// These three constants serve both the full report and the result blocks. The widths are part of
// the expected text: 52 signs for the rule, and two spaces plus 48 dashes for the inner lines.
const std::string RULE(52, '=');
const std::string DASHES = "  " + std::string(48, '-');
// The leading empty string is the blank line that parts the note from the dashes above it, so the
// note adds three lines to a report.
const std::vector<std::string> NOTE{"", "  NOTE: One or more results fall outside the normal",
                                    "  beamwidth range (0.05\u201320.0 degrees). Verify inputs."};

// The report's lines from "Frequency Ratio" to the rule under the results,
// plus the note when there is one.
std::vector<std::string> result_block(const std::string& report) {
  auto lines = split_lines(report);
  // A report too short to slice is returned whole, so the comparison fails with its text on show
  // instead of forming an invalid iterator range.
  if (lines.size() < 21) return lines;
  return {lines.begin() + 8, lines.end() - 5};
}

// The ratio is 400 / 200 = 2, so both beamwidths double, from 0.5 to 1.00 and from 1.0 to 2.00. A
// lower frequency means a wider beam.
TEST(BeamwidthFreqChange, DefaultsGiveTheFullReport) {
  EXPECT_EQ(accepted_report<BeamwidthFreqChangeTool>({}), join_lines({
                            RULE,
                            "  BEAMWIDTH AFTER FREQUENCY CHANGE",
                            RULE,
                            "",
                            "  Ref. Receive Beamwidth  :   0.5000  degrees",
                            "  Ref. Transmit Beamwidth :   1.0000  degrees",
                            "  Reference Frequency     :    400.0  kHz",
                            "  New Frequency           :    200.0  kHz",
                            "  Frequency Ratio         :   2.0000  (ref / new)",
                            "  Beam is                 : wider",
                            "",
                            DASHES,
                            "  Result                                Value  Unit",
                            DASHES,
                            "  New Across-Track Beamwidth             1.00  degrees",
                            "  New Along-Track Beamwidth              2.00  degrees",
                            DASHES,
                            "",
                            "  Formula:",
                            "    New BW = (refFreq / newFreq) x refBeamwidth",
                            "",
                            RULE,
                        }));
}

TEST(BeamwidthFreqChange, RatiosDirectionsAndTheOutOfRangeNote) {
  struct Case {
    Inputs inputs;
    std::string ratio;
    std::string direction;
    std::string across;
    std::string along;
    bool note;
  };
  // The ratio decides the direction: above 1 is wider, below 1 narrower, exactly 1 unchanged. For
  // 1500 kHz it is 400 / 1500 = 0.2667, giving 0.5 x 0.2667 = 0.13 and 1.0 x 0.2667 = 0.27, both
  // still in range. One result outside the range is enough for the note: with a transmit beamwidth
  // of 10.003 the across-track 1.00 is fine, but the along-track 20.01 is not.
  const std::vector<Case> cases{
      {{{"new_freq", "400"}}, "1.0000", "unchanged", "0.50", "1.00", false},
      {{{"ref_rx_bw", "0.456"}, {"ref_tx_bw", "1.234"}, {"new_freq", "400"}}, "1.0000", "unchanged", "0.46", "1.23",
       false},
      {{{"new_freq", "1500"}}, "0.2667", "narrower", "0.13", "0.27", false},
      {{{"ref_rx_bw", "0.05"}, {"ref_freq", "10"}, {"new_freq", "1500"}}, "0.0067", "narrower", "0.00", "0.01",
       true},
      {{{"ref_tx_bw", "20"}, {"ref_freq", "1500"}, {"new_freq", "10"}}, "150.0000", "wider", "75.00", "3000.00",
       true},
      // The note judges the shown (rounded) value: 0.0451 shows as 0.05, 20.004 as 20.00, 20.006 as 20.01.
      {{{"ref_rx_bw", "0.0902"}, {"ref_tx_bw", "0.0902"}, {"ref_freq", "400"}, {"new_freq", "800"}}, "0.5000",
       "narrower", "0.05", "0.05", false},
      {{{"ref_tx_bw", "10.002"}, {"ref_freq", "400"}, {"new_freq", "200"}}, "2.0000", "wider", "1.00", "20.00",
       false},
      {{{"ref_tx_bw", "10.003"}, {"ref_freq", "400"}, {"new_freq", "200"}}, "2.0000", "wider", "1.00", "20.01",
       true},
  };
  for (const auto& c : cases) {
    // Names the failing case by its expected figures, since the loop runs them all inside one
    // test.
    SCOPED_TRACE(c.ratio + " " + c.across + " " + c.along);
    std::vector<std::string> expected{
        "  Frequency Ratio         : " + rjust(c.ratio, 8) + "  (ref / new)",
        "  Beam is                 : " + c.direction,
        "",
        DASHES,
        "  Result                                Value  Unit",
        DASHES,
        "  New Across-Track Beamwidth       " + rjust(c.across, 10) + "  degrees",
        "  New Along-Track Beamwidth        " + rjust(c.along, 10) + "  degrees",
        DASHES,
    };
    // The note follows the closing dashes, so it is appended at the end of the block.
    if (c.note) expected.insert(expected.end(), NOTE.begin(), NOTE.end());
    EXPECT_EQ(result_block(accepted_report<BeamwidthFreqChangeTool>(c.inputs)), expected);
  }
}

TEST(BeamwidthFreqChange, LimitsAreInclusive) {
  const std::vector<Inputs> cases{
      {{"ref_rx_bw", "0.05"}}, {{"ref_rx_bw", "20"}}, {{"ref_tx_bw", "0.05"}}, {{"ref_tx_bw", "20"}},
      {{"ref_freq", "10"}},    {{"ref_freq", "1500"}}, {{"new_freq", "10"}},    {{"new_freq", "1500"}},
  };
  // The length is a lower bound because some limits push a result out of range: a receive
  // beamwidth of 20 doubles to 40, which brings in the note and makes 25 lines.
  testing::expect_accepted<BeamwidthFreqChangeTool>(
      cases, [](const std::string& report) { EXPECT_GE(split_lines(report).size(), 22u); });
}

TEST(BeamwidthFreqChange, RefusedEntriesShowTheirMessageAndKeepTheReport) {
  const std::string rx_msg = "Reference Receive Beamwidth must be between 0.05 and 20.0 degrees.";
  const std::string tx_msg = "Reference Transmit Beamwidth must be between 0.05 and 20.0 degrees.";
  const std::string ref_msg = "Reference Frequency must be between 10.0 and 1500.0 kHz.";
  const std::string new_msg = "New Frequency must be between 10.0 and 1500.0 kHz.";
  // A range error never hides an unreadable entry: with a receive beamwidth of 99 and a new
  // frequency of '200 kHz', the second is reported. Among unreadable entries the first one read is
  // named, so 'x' wins over 'y'.
  const std::vector<testing::RefusalCase> cases{
      {{{"ref_rx_bw", "0.0499"}}, rx_msg},
      {{{"ref_rx_bw", "20.01"}}, rx_msg},
      {{{"ref_tx_bw", "0"}}, tx_msg},
      {{{"ref_tx_bw", "-1"}}, tx_msg},
      {{{"ref_freq", "9.99"}}, ref_msg},
      {{{"ref_freq", "1500.1"}}, ref_msg},
      {{{"new_freq", "0"}}, new_msg},
      {{{"new_freq", "2000"}}, new_msg},
      {{{"ref_rx_bw", "nan"}}, rx_msg},
      {{{"ref_freq", "inf"}}, ref_msg},
      {{{"new_freq", "NAN"}}, new_msg},
      // Checked in form order, after every entry was read.
      {{{"ref_rx_bw", "99"}, {"ref_tx_bw", "99"}, {"ref_freq", "1"}, {"new_freq", "1"}}, rx_msg},
      {{{"ref_tx_bw", "99"}, {"ref_freq", "1"}, {"new_freq", "1"}}, tx_msg},
      {{{"ref_freq", "1"}, {"new_freq", "1"}}, ref_msg},
      {{{"ref_rx_bw", "99"}, {"new_freq", "200 kHz"}}, "'200 kHz' is not a valid number for New Frequency"},
      {{{"ref_tx_bw", "x"}, {"ref_freq", "y"}}, "'x' is not a valid number for Reference Transmit Beamwidth"},
  };
  testing::expect_refusals<BeamwidthFreqChangeTool>(cases, "Beamwidth After Frequency Change \u2013 Error");
}

TEST(BeamwidthFreqChange, FormRowsAndDefaults) {
  ToolFixture<BeamwidthFreqChangeTool> f;
  testing::expect_form_fields(*f.tool,
                              {{"ref_rx_bw", "0.5"}, {"ref_tx_bw", "1.0"}, {"ref_freq", "400"}, {"new_freq", "200"}});
  const auto texts = label_texts(*f.panel);
  // Two beamwidth entries share one hint and two frequency entries the other, so the counts, and
  // not mere presence, show that no row lacks its hint.
  EXPECT_EQ(std::ranges::count(texts, "degrees  (0.05 \u2013 20)"), 2);
  EXPECT_EQ(std::ranges::count(texts, "kHz  (10 \u2013 1500)"), 2);
  testing::expect_labels_shown(*f.panel, {"Reference Beamwidths", "Frequencies", "Reference Receive Beamwidth",
                                          "Reference Transmit Beamwidth", "Reference Frequency", "New Frequency"});
}

}  // namespace
}  // namespace corvalen
