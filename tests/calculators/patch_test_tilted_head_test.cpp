/*
 * Runs the tilted-head line spacing calculator through its form and compares the printed text,
 * figures, refusals and layout with literal expectations. Tests go through shared helpers that
 * take the typed values as key and text pairs and give back the report, or through a fixture that
 * fills the form and presses the button. Two parameterised suites carry the bulk: one for accepted
 * inputs, which compares four result rows, and one for refused inputs, which compares the error
 * message and the report left standing. The default report is the common reference, so a change in
 * its wording or line order affects tests of both kinds. The last tests look at the panel itself,
 * with and without its picture.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <string>
#include <utility>
#include <vector>

#include "patch_test_tilted_head.h"
#include "support/test_support.h"

namespace {

using corvalen::patch_test_tilted_head::PatchTestTiltedHeadTool;
using corvalen::testing::accepted_report;
using corvalen::testing::CaseName;
using corvalen::testing::ToolFixture;
using Values = corvalen::testing::FormValues;

constexpr const char* ERROR_TITLE = "Patch Test \u2013 Tilted Head Line Spacing \u2013 Error";

// The whole text printed for untouched inputs, compared character by character, spaces included.
// The figures follow from its own formulas: overlap width is 25×(tan 60+tan 60) = 86.6, pitch
// spacing is 2×25×tan 15 = 13.4, and yaw separation is 2×5×tan 60 − 0.25×5×tan 60 = 17.32 − 2.17 =
// 15.2. Roll spacing is 0.0 because the two swath limits are equal and the offset is zero.
const std::string DEFAULT_REPORT =
    "========================================================\n"
    "  PATCH TEST \u2013 TILTED HEAD LINE SPACING\n"
    "========================================================\n"
    "\n"
    "  INPUTS\n"
    "  ----------------------------------------------------\n"
    "  Sonar Lateral Offset  :   0.0000  Metres (Starboard)\n"
    "  Swath Starboard Limit :     60.0  degrees from nadir\n"
    "  Swath Port Limit      :     60.0  degrees from nadir\n"
    "  Physical Tilt         :     15.0  degrees\n"
    "  Average Depth         :  25.0000  Metres\n"
    "  Minimum Depth         :   5.0000  Metres\n"
    "  Desired Overlap       :     25.0  %\n"
    "\n"
    "  ====================================================\n"
    "  ROLL TEST\n"
    "  ----------------------------------------------------\n"
    "  Roll Test Line Spacing                0.0  m\n"
    "  Total Overlap Width                  86.6  m\n"
    "\n"
    "  ====================================================\n"
    "  PITCH TEST\n"
    "  ----------------------------------------------------\n"
    "  Pitch Test Line Spacing              13.4  m\n"
    "\n"
    "  ====================================================\n"
    "  YAW TEST\n"
    "  ----------------------------------------------------\n"
    "  Yaw Line Separation                  15.2  m\n"
    "\n"
    "  ====================================================\n"
    "  FORMULAS\n"
    "  ----------------------------------------------------\n"
    "  Roll Spacing  = depth\u00d7(tan(|port|)\u2212tan(|stbd|)) + 2\u00d7offset\n"
    "  Roll Overlap  = depth\u00d7(tan(|port|)+tan(|stbd|)) + 2\u00d7offset\n"
    "  Pitch Spacing = 2\u00d7(depth\u00d7tan(|tilt|) + offset)\n"
    "  Yaw Sep       = 2\u00d7(minDepth\u00d7tan(|port|))\n"
    "                  \u2212 overlap%\u00d7(minDepth\u00d7tan(|port|)) + 2\u00d7offset\n"
    "\n"
    "========================================================";

// The four result rows (roll spacing, overlap width, pitch, yaw) of a report.
std::vector<std::string> results_of(const std::string& report) {
  const auto lines = corvalen::testing::split_lines(report);
  if (lines.size() < 29) return lines;
  return {lines[17], lines[18], lines[23], lines[28]};
}

// Rebuilds the four rows as the report lays them out: label padded to 32 columns, value
// right-aligned in 8, then the unit. The paddings are unsigned subtractions, so a label over 32
// characters or a value over 8 would wrap to a huge count and make the string constructor throw.
std::vector<std::string> results(const std::string& roll, const std::string& overlap, const std::string& pitch,
                                 const std::string& yaw, const std::string& unit = "m") {
  auto row = [&](const std::string& label, const std::string& value) {
    return "  " + label + std::string(32 - label.size(), ' ') + " " + std::string(8 - value.size(), ' ') + value +
           "  " + unit;
  };
  return {row("Roll Test Line Spacing", roll), row("Total Overlap Width", overlap),
          row("Pitch Test Line Spacing", pitch), row("Yaw Line Separation", yaw)};
}

// Unequal swath limits and a non-zero offset, so that terms which vanish with the defaults show
// up. Roll spacing becomes 25×(tan 40−tan 70) + 2×2 = −47.7 + 4 = −43.7, and yaw separation 8.39 −
// 1.05 + 4 = 11.3.
const Values ASYMMETRIC{{"offset", "2"},         {"swath_stbd", "70"}, {"swath_port", "-40"}, {"tilt", "15"},
                        {"avg_depth", "25"},     {"min_depth", "5"},   {"overlap", "25"}};

// Appends the extra pairs without removing the base ones, so a key such as offset can occur twice.
// The tests count on the later pair winning, so the extras have to stay behind the base.
Values with(Values base, const Values& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

TEST(PatchTestTiltedHead, DefaultsGiveTheWholeReport) {
  EXPECT_EQ(accepted_report<PatchTestTiltedHeadTool>({}), DEFAULT_REPORT);
}

TEST(PatchTestTiltedHead, TheRunnerFindsTheModule) {
  corvalen::testing::expect_runner_prints("Patch Test \u2013 Tilted Head Line Spacing", {}, DEFAULT_REPORT);
}

// A name, the values typed and the result rows expected.
using ResultCase = corvalen::testing::NamedCase<std::vector<std::string>>;

class PatchTestTiltedHeadResults : public ::testing::TestWithParam<ResultCase> {};

// Compares just the four result rows, so a change elsewhere in the report shows up in the tests
// that check the full text or the input block, not in each figure case.
TEST_P(PatchTestTiltedHeadResults, MatchTheKnownFigures) {
  EXPECT_EQ(results_of(accepted_report<PatchTestTiltedHeadTool>(GetParam().values)), GetParam().expected);
}

// The three cases after Asymmetric share its figures on purpose. Neither the offset's side nor its
// sign alters the spacing, and choosing feet changes just the unit label, since offset and depths
// are all read in the same unit. A negative tilt likewise counts by its size. With full overlap
// the yaw separation is 17.32 − 8.66 = 8.7; with 0.1 % it is 17.32 − 0.01 = 17.3. A minimum depth
// of 25 gives 86.60 − 10.83 = 75.8. googletest needs the case names to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Figures, PatchTestTiltedHeadResults,
    ::testing::Values(
        ResultCase{"Defaults", {}, results("0.0", "86.6", "13.4", "15.2")},
        // A narrower port side: the roll spacing keeps its minus sign.
        ResultCase{"Asymmetric", ASYMMETRIC, results("-43.7", "93.7", "17.4", "11.3")},
        ResultCase{"OffsetToPort", with(ASYMMETRIC, {{"offset_side", "Port"}}), results("-43.7", "93.7", "17.4", "11.3")},
        ResultCase{"OffsetTypedNegative", with(ASYMMETRIC, {{"offset", "-2"}}), results("-43.7", "93.7", "17.4", "11.3")},
        ResultCase{"USSurveyFeet",
                   with(ASYMMETRIC, {{"unit", "US Survey Feet"}}),
                   results("-43.7", "93.7", "17.4", "11.3", "US Survey ft")},
        ResultCase{"NegativeTilt", {{"tilt", "-15"}}, results("0.0", "86.6", "13.4", "15.2")},
        ResultCase{"FullOverlap", {{"overlap", "100"}}, results("0.0", "86.6", "13.4", "8.7")},
        ResultCase{"SmallestOverlap", {{"overlap", "0.1"}}, results("0.0", "86.6", "13.4", "17.3")},
        ResultCase{"MinimumEqualsAverage", {{"min_depth", "25"}}, results("0.0", "86.6", "13.4", "75.8")}),
    CaseName());

TEST(PatchTestTiltedHead, InputBlockShowsTheOffsetAsTypedWithItsSide) {
  ToolFixture<PatchTestTiltedHeadTool> f;
  // The calculation works with the offset's size, yet the input block has to repeat the typed sign
  // and the chosen side. The added offset of -2 comes after the base value of 2, and the report
  // must show the later one.
  f.set(with(ASYMMETRIC, {{"offset", "-2"}, {"offset_side", "Port"}, {"unit", "US Survey Feet"}})).press();
  const auto lines = corvalen::testing::split_lines(f.report());
  // Stops the test before the fixed indexes below are used on a report that is too short.
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[6], "  Sonar Lateral Offset  :  -2.0000  US Survey Feet (Port)");
  EXPECT_EQ(lines[7], "  Swath Starboard Limit :     70.0  degrees from nadir");
  EXPECT_EQ(lines[8], "  Swath Port Limit      :    -40.0  degrees from nadir");
  EXPECT_EQ(lines[10], "  Average Depth         :  25.0000  US Survey Feet");
}

TEST(PatchTestTiltedHead, InclusiveLimitsAreAccepted) {
  // Each entry changes as little as possible from the defaults, but some limits need a second
  // value. Starboard 0 needs port 0, because the default port of 60 would exceed it, and an
  // average depth of 0.1 needs a minimum depth to match, because the default is 5. Starboard 60
  // with port -89 passes because the two are compared with their signs, although 89 is the larger
  // angle.
  const std::vector<Values> accepted{
      {{"offset", "30"}},
      {{"offset", "-30"}},
      {{"offset", "98.4"}, {"unit", "US Survey Feet"}},  // the limit is 98.425 ft
      {{"swath_stbd", "89"}},
      {{"swath_stbd", "0"}, {"swath_port", "0"}},
      {{"swath_stbd", "60"}, {"swath_port", "-89"}},
      {{"tilt", "60"}},
      {{"tilt", "-60"}},
      {{"avg_depth", "11000"}},
      {{"avg_depth", "0.1"}, {"min_depth", "0.1"}},
      {{"overlap", "100"}},
  };
  // Acceptance is the point here, so it is enough that some report comes out; the figures are
  // pinned by the result cases.
  corvalen::testing::expect_accepted<PatchTestTiltedHeadTool>(accepted,
                                                              [](const std::string& report) { EXPECT_NE(report, ""); });
}

// A name, the values typed and the error message expected.
using ErrorCase = corvalen::testing::NamedCase<std::string>;

class PatchTestTiltedHeadErrors : public ::testing::TestWithParam<ErrorCase> {};

// The helper checks the title and message and returns the report text, which must still be the
// default one: a refused run may neither clear nor partly overwrite it.
TEST_P(PatchTestTiltedHeadErrors, StopTheRunAndKeepThePreviousReport) {
  EXPECT_EQ(
      corvalen::testing::expect_refused<PatchTestTiltedHeadTool>(GetParam().values, ERROR_TITLE, GetParam().expected),
      DEFAULT_REPORT);
}

// Ranges apply to the size of a signed entry, so -30.01 is refused like 30.5, while starboard
// against port is a signed comparison: -45.5 is below -20 although its angle is larger. The "nan"
// entries read as numbers and must fail the range check, which is easy to lose because comparisons
// with NaN are false. In feet the offset limit is 98.425, shown rounded as 98.43. The order cases
// fix the sequence: offset, starboard, port, starboard against port, tilt, depth ranges, minimum
// against average, overlap.
INSTANTIATE_TEST_SUITE_P(
    Messages, PatchTestTiltedHeadErrors,
    ::testing::Values(
        ErrorCase{"NotANumber", {{"tilt", "15°"}}, "'15\u00b0' is not a valid number for Physical Tilt"},
        ErrorCase{"OffsetMetres", {{"offset", "30.5"}}, "Lateral offset must be between 0 and 30 Metres."},
        ErrorCase{"OffsetNegativeMetres", {{"offset", "-30.01"}}, "Lateral offset must be between 0 and 30 Metres."},
        ErrorCase{"OffsetFeet",
                  {{"offset", "98.5"}, {"unit", "US Survey Feet"}},
                  "Lateral offset must be between 0 and 98.43 US Survey Feet."},
        ErrorCase{"OffsetNan", {{"offset", "nan"}}, "Lateral offset must be between 0 and 30 Metres."},
        ErrorCase{"StarboardLimit", {{"swath_stbd", "89.5"}}, "Swath Starboard Limit must be between 0 and 89 degrees."},
        ErrorCase{"StarboardInfinite", {{"swath_stbd", "inf"}}, "Swath Starboard Limit must be between 0 and 89 degrees."},
        ErrorCase{"PortLimit", {{"swath_port", "-90"}}, "Swath Port Limit must be between 0 and 89 degrees."},
        ErrorCase{"PortNan", {{"swath_port", "nan"}}, "Swath Port Limit must be between 0 and 89 degrees."},
        ErrorCase{"StarboardBelowPort",
                  {{"swath_stbd", "30"}, {"swath_port", "60"}},
                  "Swath Starboard (30.0\u00b0) must be \u2265 Swath Port (60.0\u00b0)."},
        ErrorCase{"StarboardBelowPortSigned",
                  {{"swath_stbd", "-45.5"}, {"swath_port", "-20"}},
                  "Swath Starboard (-45.5\u00b0) must be \u2265 Swath Port (-20.0\u00b0)."},
        ErrorCase{"TiltHigh", {{"tilt", "61"}}, "Physical Tilt must be between 0 and 60 degrees."},
        ErrorCase{"TiltLow", {{"tilt", "-61"}}, "Physical Tilt must be between 0 and 60 degrees."},
        ErrorCase{"TiltNan", {{"tilt", "nan"}}, "Physical Tilt must be between 0 and 60 degrees."},
        ErrorCase{"AverageDepth", {{"avg_depth", "0.09"}}, "Average Depth is out of range (0.1 \u2013 11000 m equivalent)."},
        // The limits are quoted in metres in either unit: 36090 ft is above 11000 m.
        ErrorCase{"AverageDepthFeet",
                  {{"avg_depth", "36090"}, {"unit", "US Survey Feet"}},
                  "Average Depth is out of range (0.1 \u2013 11000 m equivalent)."},
        ErrorCase{"MinimumDepth", {{"min_depth", "0"}}, "Minimum Depth is out of range (0.1 \u2013 11000 m equivalent)."},
        ErrorCase{"MinimumDepthNan", {{"min_depth", "nan"}}, "Minimum Depth is out of range (0.1 \u2013 11000 m equivalent)."},
        ErrorCase{"MinimumAboveAverage", {{"min_depth", "25.01"}}, "Minimum Depth must be \u2264 Average Depth."},
        ErrorCase{"OverlapLow", {{"overlap", "0.09"}}, "Overlap must be between 0.1 and 100.0 %."},
        ErrorCase{"OverlapHigh", {{"overlap", "100.1"}}, "Overlap must be between 0.1 and 100.0 %."},
        ErrorCase{"OverlapInfinite", {{"overlap", "-inf"}}, "Overlap must be between 0.1 and 100.0 %."},
        // Several wrong entries: the first check in order speaks.
        ErrorCase{"OffsetBeforeStarboard",
                  {{"offset", "31"}, {"swath_stbd", "90"}},
                  "Lateral offset must be between 0 and 30 Metres."},
        ErrorCase{"StarboardBeforePort",
                  {{"swath_stbd", "90"}, {"swath_port", "90"}},
                  "Swath Starboard Limit must be between 0 and 89 degrees."},
        ErrorCase{"PortRangeBeforeComparison",
                  {{"swath_stbd", "30"}, {"swath_port", "90"}},
                  "Swath Port Limit must be between 0 and 89 degrees."},
        ErrorCase{"ComparisonBeforeTilt",
                  {{"swath_stbd", "30"}, {"swath_port", "60"}, {"tilt", "61"}},
                  "Swath Starboard (30.0\u00b0) must be \u2265 Swath Port (60.0\u00b0)."},
        ErrorCase{"TiltBeforeDepth", {{"tilt", "61"}, {"avg_depth", "0"}}, "Physical Tilt must be between 0 and 60 degrees."},
        ErrorCase{"DepthRangesBeforeComparison",
                  {{"avg_depth", "5"}, {"min_depth", "20000"}},
                  "Minimum Depth is out of range (0.1 \u2013 11000 m equivalent)."},
        ErrorCase{"ComparisonBeforeOverlap",
                  {{"min_depth", "30"}, {"overlap", "0"}},
                  "Minimum Depth must be \u2264 Average Depth."}),
    CaseName());

// The panel position of a widget placed on the tool's frame (0 is the header).
int position_of(const PatchTestTiltedHeadTool& tool, QWidget* w) {
  // Qt's indexOf gives -1 for something the layout does not hold, so a misplaced widget fails the
  // position checks and cannot pass as the header.
  return tool.panel()->layout()->indexOf(corvalen::ui::slot_of(w));
}

// Finds the label by the start of its text, so rewording that heading makes the search return
// null. Callers assert on the result before using it.
QLabel* sign_conventions(const PatchTestTiltedHeadTool& tool) {
  for (auto* l : tool.panel()->findChildren<QLabel*>()) {
    if (l->text().startsWith(QStringLiteral("Sign conventions:"))) return l;
  }
  return nullptr;
}

TEST(PatchTestTiltedHead, FormOpensWithTheDiagramAtItsOwnSize) {
  ToolFixture<PatchTestTiltedHeadTool> f;
  // Must be a fatal check, since the following lines dereference the picture label.
  ASSERT_FALSE(f.tool->_photo.isNull());
  // Compares the pixmap's own pixel size, so a diagram that was scaled, or replaced by one of
  // other dimensions, fails here.
  EXPECT_EQ(f.tool->_photo->pixmap().size(), QSize(480, 205));
  EXPECT_EQ(position_of(*f.tool, f.tool->_photo), 1);
  QLabel* signs = sign_conventions(*f.tool);
  ASSERT_NE(signs, nullptr);
  EXPECT_EQ(position_of(*f.tool, signs), 2);
  EXPECT_EQ(signs->text().toStdString(),
            "Sign conventions:\n"
            "  X-Axis = Positive Forward      Roll  = Positive as Port side goes up\n"
            "  Y-Axis = Positive Starboard    Pitch = Positive Bow up\n"
            "  Z-Axis = Positive Down         Yaw   = Positive to Starboard");
}

// Inherits the constructors so that the fixture can build it in the same way as the real tool.
class WithoutDiagram : public PatchTestTiltedHeadTool {
 public:
  using PatchTestTiltedHeadTool::PatchTestTiltedHeadTool;

 protected:
  // Takes effect only if the path is requested once this subclass is constructed; a virtual call
  // made inside the base constructor would still reach the base version.
  QString diagram_resource() const override { return QStringLiteral(":/diagrams/missing.png"); }
};

TEST(PatchTestTiltedHead, FormOpensWithoutADiagramThatCannotBeDecoded) {
  ToolFixture<WithoutDiagram> f;
  EXPECT_TRUE(f.tool->_photo.isNull());
  QLabel* signs = sign_conventions(*f.tool);
  ASSERT_NE(signs, nullptr);
  // With no picture the sign conventions move up from position 2 to 1, so no empty slot is left
  // under the header.
  EXPECT_EQ(position_of(*f.tool, signs), 1);
  // A form without its picture must still calculate, and give the same text as the complete one.
  EXPECT_EQ(accepted_report(*f.tool, f.recorder, {}), DEFAULT_REPORT);
}

}  // namespace
