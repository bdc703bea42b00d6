/*
 * Checks the yaw line spacing calculator from typed values to printed report, error dialog and
 * form layout. Accepted inputs are judged by two rows cut out of the report, while refused ones
 * are judged by their message and by the default report surviving. Depth and results have separate
 * units here, so the cases vary them one at a time. The closing tests build the form with its
 * diagram and again with a path that yields none, and look at where the first input block lands.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <string>
#include <utility>
#include <vector>

#include "patch_test_yaw.h"
#include "support/test_support.h"

namespace {

using corvalen::patch_test_yaw::PatchTestYawTool;
using corvalen::testing::accepted_report;
using corvalen::testing::CaseName;
using corvalen::testing::ToolFixture;
using Values = corvalen::testing::FormValues;

constexpr const char* ERROR_TITLE = "Patch Test \u2013 Yaw Line Spacing \u2013 Error";

// The full text for untouched inputs. Its figures follow from the printed formula: 2×25×tan 60 =
// 86.6 for the swath width, and 0.75×86.60 = 65.0 for the separation.
const std::string DEFAULT_REPORT =
    "==================================================\n"
    "  PATCH TEST \u2013 YAW LINE SPACING\n"
    "==================================================\n"
    "\n"
    "  Minimum Depth   :    25.0000  Metres\n"
    "  Swath Angle     :      120.0  degrees (total)\n"
    "  Desired Overlap :       25.0  %\n"
    "  Output unit     : Metres\n"
    "\n"
    "  ----------------------------------------------\n"
    "  Result                              Value  Unit\n"
    "  ----------------------------------------------\n"
    "  Total Swath Width                    86.6  m\n"
    "  Yaw Line Separation                  65.0  m\n"
    "  ----------------------------------------------\n"
    "\n"
    "  Formula:\n"
    "    TSW      = 2 x depth x tan(swathAngle / 2)\n"
    "    Line sep = (1 - overlap/100) x TSW\n"
    "\n"
    "==================================================";

// The two result rows of a report.
std::vector<std::string> results_of(const std::string& report) {
  const auto lines = corvalen::testing::split_lines(report);
  // Index 13 is the last one read. A shorter text is returned whole, so the failed comparison
  // shows what was really printed.
  if (lines.size() < 14) return lines;
  return {lines[12], lines[13]};
}

// Pads labels to 30 columns and values to 10, as the report does. Longer arguments would wrap the
// unsigned padding count and make the string constructor throw.
std::vector<std::string> results(const std::string& tsw, const std::string& separation, const std::string& unit = "m") {
  auto row = [&](const std::string& label, const std::string& value) {
    return "  " + label + std::string(30 - label.size(), ' ') + " " + std::string(10 - value.size(), ' ') + value +
           "  " + unit;
  };
  return {row("Total Swath Width", tsw), row("Yaw Line Separation", separation)};
}

TEST(PatchTestYaw, DefaultsGiveTheWholeReport) {
  EXPECT_EQ(accepted_report<PatchTestYawTool>({}), DEFAULT_REPORT);
}

TEST(PatchTestYaw, TheRunnerFindsTheModule) {
  corvalen::testing::expect_runner_prints("Patch Test \u2013 Yaw Line Spacing", {}, DEFAULT_REPORT);
}

// A name, the values typed and the result rows expected.
using ResultCase = corvalen::testing::NamedCase<std::vector<std::string>>;

class PatchTestYawResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(PatchTestYawResults, MatchTheKnownFigures) {
  EXPECT_EQ(results_of(accepted_report<PatchTestYawTool>(GetParam().values)), GetParam().expected);
}

// The two unit cases separate the conversions: asking for feet multiplies 86.60 by 3.28083 to give
// 284.1, while a depth of 100 ft is first turned into 30.48 m and gives 105.6 m. The cases from
// FullOverlap on sit exactly on the accepted limits, so they also prove that these are inclusive.
// At a depth of 0.1 the width 0.346 and the separation 0.260 both print as 0.3. The widest swath
// gives 50×tan 89 = 2864.5.
INSTANTIATE_TEST_SUITE_P(
    Figures, PatchTestYawResults,
    ::testing::Values(ResultCase{"Defaults", {}, results("86.6", "65.0")},
                      ResultCase{"ResultsInUSSurveyFeet",
                                 {{"out_unit", "US Survey Feet"}},
                                 results("284.1", "213.1", "US Survey ft")},
                      ResultCase{"DepthInUSSurveyFeet",
                                 {{"min_depth", "100"}, {"depth_unit", "US Survey Feet"}},
                                 results("105.6", "79.2")},
                      ResultCase{"FullOverlap", {{"overlap", "100"}}, results("86.6", "0.0")},
                      ResultCase{"SmallestOverlap", {{"overlap", "0.1"}}, results("86.6", "86.5")},
                      ResultCase{"NarrowestSwath", {{"swath_angle", "10"}}, results("4.4", "3.3")},
                      ResultCase{"WidestSwath", {{"swath_angle", "178"}}, results("2864.5", "2148.4")},
                      ResultCase{"ShallowestDepth", {{"min_depth", "0.1"}}, results("0.3", "0.3")},
                      ResultCase{"DeepestDepth", {{"min_depth", "11000"}}, results("38105.1", "28578.8")}),
    CaseName());

TEST(PatchTestYaw, InputBlockShowsTheEntriesInTheirUnits) {
  ToolFixture<PatchTestYawTool> f;
  // The angle 150.25 is exact in binary, so printing one decimal is a true tie. It is expected to
  // go to the even digit, 150.2 and not 150.3.
  f.set({{"min_depth", "100"}, {"depth_unit", "US Survey Feet"}, {"swath_angle", "150.25"}, {"overlap", "12.5"},
         {"out_unit", "US Survey Feet"}})
      .press();
  const auto lines = corvalen::testing::split_lines(f.report());
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[4], "  Minimum Depth   :   100.0000  US Survey Feet");
  EXPECT_EQ(lines[5], "  Swath Angle     :      150.2  degrees (total)");
  EXPECT_EQ(lines[6], "  Desired Overlap :       12.5  %");
  EXPECT_EQ(lines[7], "  Output unit     : US Survey Feet");
}

// A name, the values typed and the error message expected.
using ErrorCase = corvalen::testing::NamedCase<std::string>;

class PatchTestYawErrors : public ::testing::TestWithParam<ErrorCase> {};

// Besides title and message, the text left on the form must equal the default report, so a refused
// run leaves the earlier result alone.
TEST_P(PatchTestYawErrors, StopTheRunAndKeepThePreviousReport) {
  EXPECT_EQ(corvalen::testing::expect_refused<PatchTestYawTool>(GetParam().values, ERROR_TITLE, GetParam().expected),
            DEFAULT_REPORT);
}

// Depth limits are quoted with four significant digits, hence 1.1e+04 for 11000. In feet the
// limits are converted too: 0.3 ft lies below 0.3281 ft although it would pass as metres, and
// 36090 ft lies just above 36089.2 ft. The last cases fix the order: the entries are read as
// numbers before a range is checked, so an unreadable overlap is reported ahead of a depth of 0;
// then come depth, swath and overlap.
INSTANTIATE_TEST_SUITE_P(
    Messages, PatchTestYawErrors,
    ::testing::Values(
        ErrorCase{"NotANumber", {{"overlap", "25%"}}, "'25%' is not a valid number for Desired Swath Overlap"},
        ErrorCase{"DepthLow", {{"min_depth", "0.09"}}, "Minimum depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"DepthHigh", {{"min_depth", "11000.01"}}, "Minimum depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"DepthNan", {{"min_depth", "nan"}}, "Minimum depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"DepthLowFeet",
                  {{"min_depth", "0.3"}, {"depth_unit", "US Survey Feet"}},
                  "Minimum depth must be between 0.3281 and 3.609e+04 US Survey Feet."},
        ErrorCase{"DepthHighFeet",
                  {{"min_depth", "36090"}, {"depth_unit", "US Survey Feet"}},
                  "Minimum depth must be between 0.3281 and 3.609e+04 US Survey Feet."},
        ErrorCase{"SwathLow", {{"swath_angle", "9.99"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"SwathHigh", {{"swath_angle", "178.01"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"SwathNan", {{"swath_angle", "nan"}}, "Swath angle must be between 10.0 and 178.0 degrees."},
        ErrorCase{"OverlapLow", {{"overlap", "0.09"}}, "Overlap must be between 0.1 and 100.0 %."},
        ErrorCase{"OverlapHigh", {{"overlap", "100.1"}}, "Overlap must be between 0.1 and 100.0 %."},
        ErrorCase{"OverlapInfinite", {{"overlap", "inf"}}, "Overlap must be between 0.1 and 100.0 %."},
        // Several wrong entries: the first check in order speaks.
        ErrorCase{"UnreadableBeforeRange", {{"min_depth", "0"}, {"overlap", ""}}, "'' is not a valid number for Desired Swath Overlap"},
        ErrorCase{"DepthBeforeSwath",
                  {{"min_depth", "0"}, {"swath_angle", "0"}},
                  "Minimum depth must be between 0.1 and 1.1e+04 Metres."},
        ErrorCase{"SwathBeforeOverlap",
                  {{"swath_angle", "0"}, {"overlap", "0"}},
                  "Swath angle must be between 10.0 and 178.0 degrees."}),
    CaseName());

class WithoutDiagram : public PatchTestYawTool {
 public:
  using PatchTestYawTool::PatchTestYawTool;

 protected:
  // The fixture builds this subclass like the real tool, and just the picture's path differs, so
  // differences in the form come from the picture alone.
  QString diagram_resource() const override { return QStringLiteral(":/diagrams/missing.png"); }
};

// The panel position of the first form row after the header (and the diagram, if any).
int inputs_caption_position(const PatchTestYawTool& tool) {
  for (auto* l : tool.panel()->findChildren<QLabel*>()) {
    if (l->text() == QStringLiteral("Inputs")) {
      // The layout position belongs to the block around the caption, not to the caption itself,
      // which is why the label's parent is looked up.
      return tool.panel()->layout()->indexOf(corvalen::ui::slot_of(l->parentWidget()));
    }
  }
  // Matches neither position expected below, so a missing caption fails the test.
  return -1;
}

TEST(PatchTestYaw, FormOpensWithTheDiagramAtItsOwnSize) {
  ToolFixture<PatchTestYawTool> f;
  // Ends the test here if there is no picture, because the next lines dereference it.
  ASSERT_FALSE(f.tool->_photo.isNull());
  EXPECT_EQ(f.tool->_photo->pixmap().size(), QSize(420, 242));
  EXPECT_EQ(f.tool->panel()->layout()->indexOf(corvalen::ui::slot_of(f.tool->_photo)), 1);
  EXPECT_EQ(inputs_caption_position(*f.tool), 2);
}

TEST(PatchTestYaw, FormOpensWithoutADiagramThatCannotBeDecoded) {
  ToolFixture<WithoutDiagram> f;
  EXPECT_TRUE(f.tool->_photo.isNull());
  // The inputs move up to directly below the header, one place earlier than with the diagram.
  EXPECT_EQ(inputs_caption_position(*f.tool), 1);
  EXPECT_EQ(accepted_report(*f.tool, f.recorder, {}), DEFAULT_REPORT);
}

}  // namespace
