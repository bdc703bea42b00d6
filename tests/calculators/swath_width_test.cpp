/*
 * Runs the swath width form with chosen entries and compares the report text, the refusal
 * messages, the form's rows and the diagram. Width is 2 x altitude x tan(angle / 2), the ratio is
 * width over altitude, and the minimum range is the slant distance to the edge of the swath.
 * Entries left out of a case keep the form's defaults of 100 metres and 120 degrees, so each case
 * names just what it changes. Result rows are found by fixed index in a report of 23 lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "support/test_support.h"
#include "swath_width.h"

namespace corvalen {
namespace {

using testing::accepted_report;
using testing::join_lines;
using testing::split_lines;
using testing::ToolFixture;
using Inputs = testing::FormValues;

// The defaults can be worked by hand: 2 x 100 x tan(60°) = 346.41, the ratio is 3.46 and the range
// is sqrt(100² + 173.2²) = 200. The report rounds these to one decimal.
TEST(SwathWidth, DefaultsGiveTheFullReport) {
  const std::string rule(50, '=');
  const std::string dashes = "  " + std::string(46, '-');
  EXPECT_EQ(accepted_report<SwathWidthTool>({}), join_lines({
                            rule,
                            "  SWATH WIDTH RESULTS",
                            rule,
                            "",
                            "  Altitude        :     100.0000  Metres",
                            "  Swath angle     :        120.0  degrees (total)",
                            "  Half-angle      :         60.0  degrees",
                            "  Output unit     : Metres",
                            "",
                            dashes,
                            "  Result                          Value  Unit",
                            dashes,
                            "  Total Swath Width               346.4  m",
                            "  x Water Depth                     3.5  (ratio)",
                            "  Minimum Range Setting           200.0  m",
                            dashes,
                            "",
                            "  Formulas:",
                            "    Swath Width   = 2 x alt x tan(angle / 2)",
                            "    x Water Depth = swathWidth / altitude",
                            "    Min Range     = sqrt(alt^2 + (0.5 x swathWidth)^2)",
                            "",
                            rule,
                        }));
}

TEST(SwathWidth, UnitVariantsAndAngleLimits) {
  // The altitude row is the complete expected line, while width, ratio and range are bare numbers
  // that the test pads to the column itself.
  struct Case {
    Inputs inputs;
    std::string altitude_row;
    std::string width, ratio, range, unit;
  };
  const std::string metres_row = "  Altitude        :     100.0000  Metres";
  // A US survey foot is 1200/3937 m. Output in feet turns 346.41 m into 1136.5, and an altitude of
  // 100 feet becomes 30.48 m with a width of 105.6 m. The ratio stays 3.5 in both, since units
  // cancel. At 178 degrees the half-angle is 89, whose tangent of about 57.29 gives 11458.0.
  const std::vector<Case> cases{
      {{{"out_unit", "US Survey Feet"}}, metres_row, "1136.5", "3.5", "656.2", "US Survey ft"},
      {{{"alt_unit", "US Survey Feet"}}, "  Altitude        :     100.0000  US Survey Feet", "105.6", "3.5", "61.0", "m"},
      {{{"swath_angle", "10"}}, metres_row, "17.5", "0.2", "100.4", "m"},
      {{{"swath_angle", "178"}}, metres_row, "11458.0", "114.6", "5729.9", "m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altitude_row + " " + c.width);
    const auto lines = split_lines(accepted_report<SwathWidthTool>(c.inputs));
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[4], c.altitude_row);
    // Numbers are right-aligned in 10 characters after the label, so the unit starts in the same
    // column whatever the size of the value.
    EXPECT_EQ(lines[12], "  Total Swath Width          " + rjust(c.width, 10) + "  " + c.unit);
    EXPECT_EQ(lines[13], "  x Water Depth              " + rjust(c.ratio, 10) + "  (ratio)");
    EXPECT_EQ(lines[14], "  Minimum Range Setting      " + rjust(c.range, 10) + "  " + c.unit);
  }
}

TEST(SwathWidth, AltitudeLimitsAreInclusive) {
  // In feet, 0.3281 is about 0.100005 m and 36089 about 10999.95 m, so both lie just inside the
  // metre limits. One foot more, 36090, is about 11000.25 m and is refused in the next test.
  const std::vector<Inputs> cases{
      {{"altitude", "0.1"}},
      {{"altitude", "11000"}},
      {{"altitude", "0.3281"}, {"alt_unit", "US Survey Feet"}},
      {{"altitude", "36089"}, {"alt_unit", "US Survey Feet"}},
  };
  testing::expect_accepted<SwathWidthTool>(
      cases, [](const std::string& report) { EXPECT_EQ(split_lines(report).size(), 23u); });
}

TEST(SwathWidth, RefusedEntriesShowTheirMessageAndKeepTheReport) {
  // Limits appear in the message with at most four significant digits, so 11000 reads 1.1e+04 and
  // 36089 reads 3.609e+04. The limit shown can therefore differ slightly from the one applied.
  const std::string alt_m = "Altitude must be between 0.1 and 1.1e+04 Metres.";
  const std::string alt_ft = "Altitude must be between 0.3281 and 3.609e+04 US Survey Feet.";
  const std::string swath = "Swath angle must be between 10 and 178 degrees.";
  // The nan cases matter because comparisons with nan are false: a check written as "below the low
  // limit or above the high one" would let it through.
  const std::vector<testing::RefusalCase> cases{
      {{{"altitude", "0.099"}}, alt_m},
      {{{"altitude", "11000.5"}}, alt_m},
      {{{"altitude", "36090"}, {"alt_unit", "US Survey Feet"}}, alt_ft},
      {{{"altitude", "nan"}}, alt_m},
      {{{"altitude", "inf"}, {"alt_unit", "US Survey Feet"}}, alt_ft},
      {{{"swath_angle", "9.9"}}, swath},
      {{{"swath_angle", "178.1"}}, swath},
      {{{"swath_angle", "nan"}}, swath},
      {{{"swath_angle", "-inf"}}, swath},
      // The altitude is checked before the swath angle, after both were read.
      {{{"altitude", "0"}, {"swath_angle", "180"}}, alt_m},
      {{{"altitude", "0"}, {"swath_angle", "wide"}}, "'wide' is not a valid number for Swath width angle"},
      {{{"altitude", "deep"}, {"swath_angle", "wide"}}, "'deep' is not a valid number for Altitude"},
  };
  testing::expect_refusals<SwathWidthTool>(cases, "Swath Width \u2013 Error");
}

TEST(SwathWidth, FormRowsAndDefaults) {
  ToolFixture<SwathWidthTool> f;
  // These keys are the names the other tests use to fill in the form, and the values are what
  // those tests rely on when they leave a field out.
  testing::expect_form_fields(
      *f.tool, {{"altitude", "100"}, {"alt_unit", "Metres"}, {"swath_angle", "120"}, {"out_unit", "Metres"}});
  testing::expect_labels_shown(*f.panel, {"Inputs", "Altitude", "Altitude unit", "Swath width angle",
                                          "degrees  (10 - 178, total across-track)", "Output", "Result unit"});
}

TEST(SwathWidth, DiagramIsTheCompiledInJpeg) {
  // The reader opens the resource by itself, apart from the form, so a missing or replaced image
  // shows up here before the label is looked at.
  QImageReader reader(QString::fromUtf8(SwathWidthTool::DIAGRAM_RESOURCE));
  EXPECT_EQ(reader.format(), "jpeg");
  EXPECT_EQ(reader.size(), QSize(406, 252));

  ToolFixture<SwathWidthTool> f;
  ASSERT_NE(f.tool->_photo, nullptr);
  // The label's pixmap has the same size as the source image, so the diagram is shown unscaled.
  EXPECT_EQ(f.tool->_photo->pixmap().size(), QSize(406, 252));
  for (const auto& text : testing::label_texts(*f.panel)) EXPECT_FALSE(text.starts_with("[Diagram")) << text;
}

TEST(SwathWidth, UndecodableDiagramLeavesAPlaceholderAndAWorkingForm) {
  ToolFixture<SwathWidthTool> f;
  // The form already holds its real diagram here; this second call, with a path that does not
  // exist, takes the failure branch.
  QLabel* shown = f.tool->_add_diagram(":/diagrams/no_such_diagram.jpg");
  // After a failed load _photo is null, even though the earlier load had set it, so code using it
  // has to check first. The returned label still exists and carries the placeholder text.
  EXPECT_EQ(f.tool->_photo, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->text().startsWith(QString::fromUtf8("[Diagram \u2014 "))) << shown->text().toStdString();
  EXPECT_TRUE(shown->pixmap().isNull());
  // Pressing the button with the defaults untouched shows that the calculation does not depend on
  // the image: no dialog appears, and the width is the usual 346.4 m.
  f.press();
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_EQ(split_lines(f.report())[12], "  Total Swath Width               346.4  m");
}

}  // namespace
}  // namespace corvalen
