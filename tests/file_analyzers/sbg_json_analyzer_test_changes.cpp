// INS configurations compared: what changed between the first file and each
// later one, lever arms with the distance moved, secrets never shown.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "core/number_text.h"
#include "sbg_json_analyzer.h"
#include "sbg_json_analyzer/changes.h"
#include "support/test_support.h"

namespace corvalen::sbg {
namespace {

// Checks how several INS configurations are compared, at three depths. The tool is pressed with a
// joined list of paths, and its comparison lines and full report are read back. Below that,
// settings_of and changes_between are called on small JSON texts, so each kind of change can be
// stated next to its expected line. Last, plot_scene is given reference positions to see how a
// moved lever arm is drawn. The first configuration that could be read is the reference for the
// others.
std::string shift(const std::string& name) { return testing::data_path("file_analyzers/sbg_day/" + name); }

const std::string kDouble = repeat("\u2550", 62);
const std::string kSingle = repeat("\u2500", 62);

TEST(SbgChanges, ThreeEditsASecretAndAnIdenticalFile) {
  testing::ToolFixture<SBGJsonAnalyzerTool> f;
  const std::vector<std::string> paths = {shift("shift_a.json"), shift("shift_b.json"), shift("shift_c.json"),
                                          shift("shift_a.json")};
  f.set({{"filepath", join_paths(paths)}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  // The distance is the straight line between the two positions: y goes from -0.5000 to -0.5300
  // and z from -2.1000 to -2.1400, so the square root of 0.03² + 0.04² gives 0.050 m. The
  // identical file adds a single line, with no rule below it.
  const std::vector<std::string> expected = {
      kDouble,
      "  CHANGES BETWEEN FILES",
      kDouble,
      "  Each file against the first, shift_a.json.",
      "",
      "  shift_b.json  (3 changes)",
      kSingle,
      "    settings \u203a insFilter \u203a motionProfile  hydro \u2192 marineSurface",
      "    settings \u203a aiding \u203a gnss1 \u203a leverArmPrimary  [1.2000,  -0.5000,  -2.1000] \u2192 "
      "[1.2000,  -0.5300,  -2.1400] m  (moved 0.050 m)",
      "    removed  settings \u203a insFilter \u203a useRtkHeave  (was True)",
      "",
      "  shift_c.json  (1 change)",
      kSingle,
      "    settings \u203a network \u203a password  changed (not shown)",
      "",
      "  shift_a.json  identical to shift_a.json",
      kDouble,
  };
  EXPECT_EQ(f.tool->comparison(), expected);
  const std::string report = f.report();
  // The password row only says that the value changed. The search covers the whole report, so a
  // value leaking through the part about a single file would fail here too.
  EXPECT_EQ(report.find("tide-2024"), std::string::npos);
  EXPECT_EQ(report.find("neap-2025"), std::string::npos);
  EXPECT_LT(report.find("  CHANGES BETWEEN FILES"), report.find("==> "));
  // A single file has no such section.
  testing::ToolFixture<SBGJsonAnalyzerTool> one;
  one.set({{"filepath", shift("shift_b.json")}}).press();
  EXPECT_TRUE(one.tool->comparison().empty());
  // Being compared must not alter a file's own report: shift_b.json pressed alone gives the same
  // text as the second outcome of the batch.
  EXPECT_EQ(one.report(), f.tool->outcomes()[1].report);
}

TEST(SbgChanges, AddedKeysUnitsAndUnreadFiles) {
  struct Case {
    const char* name;
    std::string before, after;
    std::vector<std::string> lines;  // after the file's heading and rule
  };
  // In the last part of the type change both values print as 10, so the line has to add the type
  // or it would look like no change. The cog arm moves only in z, from 0 to 2, hence 2.000 m.
  const std::vector<Case> cases = {
      {"a key added, with its unit",
       R"({"settings": {"odometer": {"gain": 1}}})",
       R"({"settings": {"odometer": {"gain": 1, "leverArm": [0, 0.5, 0]}}})",
       {"    added    settings \u203a odometer \u203a leverArm  = [0,  0.5000,  0] m"}},
      {"a lever arm under leverArms, and a type change",
       R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1, 0, 0]}}, "rate": 10}})",
       R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1, 0, 2]}}, "rate": "10"}})",
       {"    settings \u203a mechanicalSetup \u203a leverArms \u203a cog  [1,  0,  0] \u2192 [1,  0,  2] m  (moved "
        "2.000 m)",
        "    settings \u203a rate  10 (number) \u2192 10 (text)"}},
      {"a secret added is named, not shown",
       "{}",
       R"({"ntrip": {"passwd": "x"}})",
       {"    added    ntrip \u203a passwd  = (not shown)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings a = settings_of(parse_json(c.before), "a.json");
    const Settings b = settings_of(parse_json(c.after), "b.json");
    const auto lines = changes_between({&a, &b});
    // Seven lines come before the changes: three for the title, the reference line, a blank, the
    // file's heading and its rule. With the closing rule that makes 8, and the slice from index 7
    // to one before the end leaves the changes alone.
    ASSERT_EQ(lines.size(), 8u + c.lines.size());  // title block, heading and rule; closing rule
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end() - 1), c.lines);
  }
  // A file that could not be read is named; the first read one is the reference.
  Settings unread;
  unread.name = "lost.json";
  unread.read = false;
  const Settings a = settings_of(parse_json("{\"x\": 1}"), "a.json");
  const auto lines = changes_between({&unread, &a, &a});
  EXPECT_EQ(lines[3], "  Each file against the first, a.json.");
  EXPECT_EQ(lines[5], "  lost.json  not compared: the file could not be read");
  EXPECT_EQ(lines[7], "  a.json  identical to a.json");
}

TEST(SbgChanges, MovedLeverArmsOverlayTheFirstFilesPosition) {
  const PointMap points = {{"imu", {0, 0, 0}}, {"gnss1_primary", {1.2, -0.53, -2.14}}, {"cog", {0.3, 0, 0.45}}};
  // The reference list runs parallel to the points, and an empty entry means nothing to overlay.
  // Only the second point has one, so three points give four markers, the additional one at the
  // back.
  const References references = {std::nullopt, std::array<double, 3>{1.2, -0.5, -2.1}, std::nullopt};
  const LeverArmScene scene = plot_scene(points, "t", references);
  ASSERT_EQ(scene.markers.size(), 4u);
  const LeverArmMarker& faint = scene.markers.back();
  EXPECT_EQ((std::array<double, 3>{faint.x, faint.y, faint.z}), (std::array<double, 3>{1.2, -0.5, -2.1}));
  // The faint marker sits at the old position and its line ends at the new one, which shows the
  // direction of the move. It shares the point's colour and differs in opacity.
  EXPECT_EQ(*faint.line_to, (std::array<double, 3>{1.2, -0.53, -2.14}));
  EXPECT_EQ(faint.legend, "Where the first file has it");
  EXPECT_EQ(faint.color.rgb(), scene.markers[1].color.rgb());
  EXPECT_LT(faint.color.alphaF(), scene.markers[1].color.alphaF());
  EXPECT_EQ(plot_scene(points, "t").markers.size(), 3u);
}

}  // namespace
}  // namespace corvalen::sbg
