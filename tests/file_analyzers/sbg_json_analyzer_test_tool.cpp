// The SBG INS JSON Analyzer as a user drives it: the lever-arm points, the
// form, the dialogs, the 3-D view and the editor action.
#include <QLabel>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "core/number_text.h"
#include "sbg_json_analyzer.h"
#include "support/test_support.h"
#include "widgets/lever_arm_view.h"

namespace corvalen::sbg {
namespace {

using corvalen::testing::data_path;
using corvalen::testing::read_file;
using corvalen::testing::ToolFixture;

// Drops the coordinates and keeps the order of the map, so comparing the result with a list checks
// the sequence of the points as well as which ones are there.
std::vector<std::string> point_keys(const PointMap& points) {
  std::vector<std::string> out;
  for (const auto& [key, xyz] : points) out.push_back(key);
  return out;
}

// Parsing happens inside the guarded call too, so a syntax error in a test document would come
// back as the message and fail the comparison, not pass for a lever-arm failure.
std::string collect_failure(std::string_view json) {
  return corvalen::testing::message_of<ValueError>([&] { collect_points(parse_json(json)); });
}

// ---- Lever-arm points ----

TEST(SbgPoints, WhichLeverArmsQualify) {
  // One document and the point keys expected from it, in order. The IMU origin comes first in each
  // list, even for an empty document.
  struct Case {
    std::string json;
    std::vector<std::string> keys;
  };
  // A point's number is its place in the file, counted from 1, and skipped entries still count: of
  // [0, 0, 0], [1, 2, 3], 5 and [0, 0, 1], the second and fourth remain, giving monitoring2 and
  // monitoring4. A numeric [0, 0, 0] is left out here, for the centre of gravity as for antennas.
  const std::vector<Case> cases{
      {"{}", {"imu"}},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [0, 0, 0]}}}})", {"imu"}},
      // GNSS 1 is drawn whatever its source.
      {R"({"settings": {"aiding": {"gnss1": {"source": "none", "leverArmPrimary": [1, 0, 0],
          "leverArmSecondary": [0, 1, 0]}}}})",
       {"imu", "gnss1_primary", "gnss1_secondary"}},
      // GNSS 2 and the DVL only when in use.
      {R"({"settings": {"aiding": {"gnss2": {"leverArmPrimary": [1, 0, 0]}, "dvl": {"leverArm": [1, 0, 0]}}}})",
       {"imu"}},
      {R"({"settings": {"aiding": {"gnss2": {"source": "none", "leverArmPrimary": [1, 0, 0]},
          "dvl": {"source": "none", "leverArm": [1, 0, 0]}}}})",
       {"imu"}},
      {R"({"settings": {"aiding": {"dvl": {"source": "comC", "leverArm": [1, 0, 0]}}}})", {"imu", "dvl"}},
      // The GNSS 2 secondary antenna needs a heading mode other than single antenna.
      {R"({"settings": {"aiding": {"gnss2": {"source": "comB", "leverArmPrimary": [1, 0, 0],
          "leverArmSecondary": [0, 1, 0]}}}})",
       {"imu", "gnss2_primary"}},
      {R"({"settings": {"aiding": {"gnss2": {"source": "comB", "headingMode": "singleAntenna",
          "leverArmSecondary": [0, 1, 0]}}}})",
       {"imu"}},
      {R"({"settings": {"aiding": {"gnss2": {"source": "comB", "headingMode": "dualAntennaKnownLeverArm",
          "leverArmSecondary": [0, 1, 0]}}}})",
       {"imu", "gnss2_secondary"}},
      // Objects, numbers and texts are never drawn; texts "0" in an array are.
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": {"x": 1, "y": 0, "z": 0}}},
          "aiding": {"gnss1": {"leverArmPrimary": 5, "leverArmSecondary": "1 2 3"}}}})",
       {"imu"}},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": ["0", "0", "0"]}}}})", {"imu", "cog"}},
      // Map order follows the table, not the file.
      {R"({"settings": {"aiding": {"dvl": {"source": "comC", "leverArm": [1, 0, 0]},
          "gnss1": {"leverArmSecondary": [1, 0, 0], "leverArmPrimary": [2, 0, 0]}},
          "mechanicalSetup": {"leverArms": {"cog": [0, 0, 1]}}}})",
       {"imu", "cog", "gnss1_primary", "gnss1_secondary", "dvl"}},
      // Empty or null blocks on the way read as empty.
      {R"({"settings": {"mechanicalSetup": null, "aiding": {"gnss1": null, "dvl": []}}})", {"imu"}},
      // Exports of the processing software: sensor, antennas, and the non-zero monitoring points.
      {R"({"settings": {"sensor": {"leverArm": [0.3, 0, 0], "monitoringPoints": [[0, 0, 0], [1, 2, 3], 5, [0, 0, 1]]},
          "modules": {"gnss1": {"antenna": {"leverArm2": [0, 1, 0], "leverArm1": [0, -1, 0]}},
                      "gnss2": {"antenna": {"leverArm1": [0, 0, 0]}}}}})",
       {"imu", "sensor", "gnss1_antenna1", "gnss1_antenna2", "monitoring2", "monitoring4"}},
      {R"({"settings": {"sensor": {"leverArm": [0, 0, 0], "monitoringPoints": {"a": [1, 0, 0]}},
          "modules": {"gnss2": {"antenna": {"leverArm2": [0, 0, 2]}}, "gnss1": [1]}}})",
       {"imu", "gnss2_antenna2"}},
      {R"({"settings": {"modules": {"gnss1": {"antenna": [1, 0, 0]}, "gnss2": "internal"}}})", {"imu"}},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the streamed JSON tells which
  // document failed.
  for (const auto& c : cases) EXPECT_EQ(point_keys(collect_points(parse_json(c.json))), c.keys) << c.json;
}

// A text is trimmed and converted, " 1.5 " becoming 1.5, and true counts as 1.0. The array has
// four values and is accepted whole: more than three is no error, whereas fewer than three is.
TEST(SbgPoints, ValuesBecomeReals) {
  const PointMap p = collect_points(parse_json(R"({"settings": {"mechanicalSetup": {"leverArms": {
      "cog": [" 1.5 ", true, -2, 0.30000001192092896]}}}})"));
  // Stops the test here if a point is missing, because the lines below index both entries.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].second, (std::vector<double>{0.0, 0.0, 0.0}));
  // The vectors are compared exactly. 0.30000001192092896 is the single-precision 0.3 widened to
  // double, so any rounding or shortening on the way would show.
  EXPECT_EQ(p[1].second, (std::vector<double>{1.5, 1.0, -2.0, 0.30000001192092896}));
}

// Elements and monitoring points are counted from 1 in the messages, and the noun follows the
// count: "1 value" but "2 values".
TEST(SbgPoints, LeverArmsThatCannotBeDrawnNameTheirKeyPath) {
  // NaN and the text "inf" do convert to numbers and are refused afterwards as not finite, while
  // "1.2.3" does not convert at all, hence the two wordings. A non-empty array in place of aiding
  // › gnss1 is an error, though the empty array for dvl in the test above reads as an empty block
  // and an array for modules › gnss1 yields no points.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"settings": {"aiding": {"dvl": {"source": "comC", "leverArm": [1, 2]}}}})",
       "settings \u203a aiding \u203a dvl \u203a leverArm has 2 values; 3 are needed"},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [true]}}}})",
       "settings \u203a mechanicalSetup \u203a leverArms \u203a cog has 1 value; 3 are needed"},
      {R"({"settings": {"aiding": {"gnss1": {"leverArmPrimary": [1, null, 0]}}}})",
       "settings \u203a aiding \u203a gnss1 \u203a leverArmPrimary: element 2 is not a number (found null)"},
      {R"({"settings": {"aiding": {"gnss1": {"leverArmSecondary": [1, 0, [0]]}}}})",
       "settings \u203a aiding \u203a gnss1 \u203a leverArmSecondary: element 3 is not a number (found array)"},
      {R"({"settings": {"aiding": {"gnss1": {"leverArmSecondary": [{}, 1, 0]}}}})",
       "settings \u203a aiding \u203a gnss1 \u203a leverArmSecondary: element 1 is not a number (found object)"},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1, "1.2.3", 0]}}}})",
       "settings \u203a mechanicalSetup \u203a leverArms \u203a cog: element 2 is not a number (found text '1.2.3')"},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1, NaN, 0]}}}})",
       "settings \u203a mechanicalSetup \u203a leverArms \u203a cog: element 2 is not a finite number (found nan)"},
      {R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1, 0, "inf"]}}}})",
       "settings \u203a mechanicalSetup \u203a leverArms \u203a cog: element 3 is not a finite number (found inf)"},
      {R"({"settings": {"aiding": {"gnss1": [1]}}})", "settings \u203a aiding \u203a gnss1 is not an object (found array)"},
      {R"({"settings": {"sensor": {"monitoringPoints": [[0, 0, 0], [1, 2]]}}})",
       "settings \u203a sensor \u203a monitoringPoints \u203a point 2 has 2 values; 3 are needed"},
      {R"({"settings": {"modules": {"gnss1": {"antenna": {"leverArm2": [1, "x", 0]}}}}})",
       "settings \u203a modules \u203a gnss1 \u203a antenna \u203a leverArm2: element 2 is not a number (found text 'x')"},
      {R"({"settings": {"sensor": "imu"}})", "settings \u203a sensor is not an object (found text)"},
  };
  for (const auto& [json, message] : cases) EXPECT_EQ(collect_failure(json), message) << json;
}

// ---- The tool ----

class SbgTool : public ::testing::Test {
 protected:
  // The stream is a temporary that is destroyed at the end of its statement, so the file is
  // flushed and closed before the path is handed out. Binary mode and a sized string keep NUL
  // bytes and line ends as given.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Fills in the path and presses the button, as a user would. Dialogs add up over the presses of
  // one test, so a test with several runs checks the total count or the last entry.
  void analyze(const std::string& path) { f.set({{"filepath", path}}).press(); }
  // Looks the view up afresh at each call and gives nullptr when the container holds none. A
  // pointer kept from an earlier run may be stale, so the tests compare it with the new one and do
  // not dereference it.
  LeverArmView* view() const { return f.tool->plot_container()->findChild<LeverArmView*>(); }
  // Counts direct children, leaving out widgets nested inside them.
  std::size_t plot_children() const {
    return f.tool->plot_container()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size();
  }

  // Declared before the fixture and so destroyed after it: the directory and its files are still
  // there while the tool is torn down.
  QTemporaryDir dir;
  ToolFixture<SBGJsonAnalyzerTool> f;
};

// The state before any run: one action button, a file path field, and an empty picture area.
TEST_F(SbgTool, Form) {
  // Wrapping the constant in std::string makes this a comparison of text; two char pointers would
  // be compared by address.
  EXPECT_EQ(std::string(SBGJsonAnalyzerTool::NAME), "SBG INS JSON Analyzer");
  EXPECT_EQ(std::string(SBGJsonAnalyzerTool::CATEGORY), "File Analyzers");
  ASSERT_EQ(f.tool->action_buttons().size(), 1u);
  // Shown as "Analyze & Plot": a doubled ampersand is one ampersand on a button.
  EXPECT_EQ(f.tool->action_buttons()[0]->text().toStdString(), "Analyze && Plot");
  EXPECT_TRUE(f.tool->vars().count("filepath"));
  EXPECT_EQ(plot_children(), 0u);
}

// Three presses, each failing at a different stage: no path given, a path that does not exist, and
// a path that exists but is a directory.
TEST_F(SbgTool, PathProblems) {
  // A marker text: it must survive all three refusals, which shows that the path is checked before
  // the report is touched.
  f.tool->set_result("previous");
  f.press();
  analyze(dir.filePath("missing.json").toStdString());
  analyze(dir.path().toStdString());
  // The entries are indexed below, so the test cannot go on with fewer than three.
  ASSERT_EQ(f.dialogs().size(), 3u);
  EXPECT_EQ(f.dialogs()[0].title, "SBG INS JSON Analyzer \u2013 Error");
  EXPECT_EQ(f.dialogs()[0].message, "Please select a JSON file first.");
  EXPECT_EQ(f.dialogs()[1].message, "File not found:\n" + dir.filePath("missing.json").toStdString());
  EXPECT_EQ(f.dialogs()[2].message, "Not a regular file:\n" + dir.path().toStdString());
  EXPECT_EQ(f.report(), "previous");
}

// A valid file is analysed first so that there are a report and a view to lose.
TEST_F(SbgTool, InvalidJsonLeavesReportAndViewAlone) {
  analyze(data_path("file_analyzers/sbg/full_config.json"));
  LeverArmView* before = view();
  ASSERT_NE(before, nullptr);
  const std::string report = f.report();

  analyze(write("bad.json", "{\n\t\"settings\":\t{\n\t\t\"imu\":\t{,\n}"));
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].message,
            "Invalid JSON file:\nExpecting a member name in double quotes: line 3 column 11 (char 27)");
  EXPECT_EQ(f.report(), report);
  // The same address as before means the view was neither removed nor rebuilt.
  EXPECT_EQ(view(), before);
}

// Checks the report against its fixture as a whole, then the scene handed to the view, which holds
// the drawing data without needing any pixels to be compared.
TEST_F(SbgTool, FullConfigurationReportAndView) {
  analyze(data_path("file_analyzers/sbg/full_config.json"));
  EXPECT_TRUE(f.dialogs().empty());
  std::string expected = read_file(data_path("file_analyzers/sbg/full_config.report.txt"));
  // The fixture file ends with a newline that the report in the window does not have. The runner's
  // output does have it, so the runner tests compare against the file unchanged.
  expected.pop_back();
  EXPECT_EQ(f.report(), expected);

  LeverArmView* v = view();
  ASSERT_NE(v, nullptr);
  const LeverArmScene& scene = v->scene();
  EXPECT_EQ(scene.title, "Lever Arms \u2014 full_config.json");
  // X and Z are drawn reversed and Y is not; the coordinates in the annotations keep the sign they
  // have in the points.
  EXPECT_TRUE(scene.invert_x);
  EXPECT_FALSE(scene.invert_y);
  EXPECT_TRUE(scene.invert_z);
  std::vector<std::string> legends;
  for (const auto& m : scene.markers) legends.push_back(m.legend);
  // GNSS 2 is not in use; the DVL is.
  EXPECT_EQ(legends, (std::vector<std::string>{"IMU Origin", "Centre of Gravity", "GNSS 1 Primary",
                                               "GNSS 1 Secondary", "DVL"}));
  // The origin differs from the other points: a larger star, and no line, since a line from the
  // origin to itself would have no length.
  const LeverArmMarker& imu = scene.markers[0];
  EXPECT_EQ(imu.shape, LeverArmMarker::Shape::Star);
  EXPECT_EQ(imu.area, 120.0);
  EXPECT_FALSE(imu.line_from_origin);
  EXPECT_EQ(imu.color, QColor("#2196F3"));
  EXPECT_EQ(imu.annotation, "  IMU Origin\n  (0.000, 0.000, 0.000)");
  const LeverArmMarker& gnss = scene.markers[2];
  EXPECT_EQ(gnss.shape, LeverArmMarker::Shape::Circle);
  EXPECT_EQ(gnss.area, 80.0);
  EXPECT_TRUE(gnss.line_from_origin);
  EXPECT_EQ(gnss.line_opacity, 0.45);
  EXPECT_EQ(gnss.color, QColor("#4CAF50"));
  // Annotations start each line with two spaces and show three decimals, whatever the precision in
  // the file.
  EXPECT_EQ(gnss.annotation, "  GNSS 1 Primary\n  (-1.320, -0.610, -3.050)");
  EXPECT_EQ(scene.markers[4].color, QColor("#F44336"));
}

// A document can be valid and still have nothing to draw. The first run puts a view in place so
// that the second can show that it is taken away.
TEST_F(SbgTool, OnlyTheImuOriginSaysSoInThePictureArea) {
  analyze(data_path("file_analyzers/sbg/full_config.json"));
  ASSERT_NE(view(), nullptr);

  // No dialog on every run: the picture area says it, in place of the view
  // of the file before, and the report says "All zero".
  analyze(data_path("file_analyzers/sbg/zero_lever_arms.json"));
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_NE(f.report().find("zero_lever_arms.json"), std::string::npos);
  EXPECT_NE(f.report().find("All zero"), std::string::npos);
  EXPECT_EQ(view(), nullptr);
  std::vector<std::string> notes;
  // The whole list of labels is compared, so a second label left in the picture area would fail
  // the test as surely as a wrong text.
  for (auto* l : f.tool->plot_container()->findChildren<QLabel*>()) notes.push_back(l->text().toStdString());
  EXPECT_EQ(notes, std::vector<std::string>{
                       "No non-zero lever arms found in this file.\nOnly the IMU origin (0, 0, 0) would be plotted."});
}

// The report kept here is the new one: it is set before the points are collected, so short.json is
// reported although its lever arm cannot be drawn. The view still shows the file before.
TEST_F(SbgTool, ALeverArmThatCannotBeDrawnKeepsReportAndView) {
  analyze(data_path("file_analyzers/sbg/full_config.json"));
  LeverArmView* before = view();

  analyze(write("short.json", R"({"settings": {"aiding": {"dvl": {"source": "comC", "leverArm": [0.5, 1]}}}})"));
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].message, "settings \u203a aiding \u203a dvl \u203a leverArm has 2 values; 3 are needed");
  EXPECT_NE(f.report().find("short.json"), std::string::npos);
  // The report prints the array as it stands, short as it is, with four decimals for the real and
  // none for the integer.
  EXPECT_NE(f.report().find("[0.5000,  1]"), std::string::npos);
  EXPECT_EQ(view(), before);
}

// Here the report itself cannot be built, so unlike a bad lever arm this leaves the previous
// report in place. The same null would be read as an empty block for the settings that the points
// are taken from.
TEST_F(SbgTool, ADocumentTheReportCannotWalkShowsItsKeyPath) {
  f.tool->set_result("previous");
  analyze(write("imu.json", R"({"device": {"imu": null}})"));
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].message, "device \u203a imu is not an object (found null)");
  EXPECT_EQ(f.report(), "previous");
}

TEST_F(SbgTool, TextOfEveryEncodingIsReadAndItsRepairsNoted) {
  // Writes the byte order mark FF FE, then each code unit with its low byte first: U+00E9 becomes
  // E9 00. Surrogate pairs need no special care, since their two units are written one after the
  // other.
  auto utf16le = [](std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : text) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
    return out;
  };
  // Cut off in the middle of a text value, so that a case can append its own bytes for the last
  // letter and then close the document.
  const std::string json = R"({"device": {"productCode": "Caf)";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases{
      {"latin1.json", json + "\xE9\"}}", {"Text decoded as Windows-1252"}},
      {"powershell.json", utf16le(u"{\"device\": {\"productCode\": \"Caf\u00e9\"}}\r\n"), {}},
      {"power_loss.json", json + "\xC3\xA9\"},\n" + std::string(20, '\0') + "\"x\": 1}", {"20 NUL bytes skipped from line 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    analyze(write(c.name, c.bytes));
    EXPECT_TRUE(f.dialogs().empty());  // no lever arms: said in the picture area, not a dialog
    const std::string r = f.report();
    EXPECT_NE(r.find("    Product Code:                    Caf\u00e9\n"), std::string::npos) << r;
    // The file row, the expected notes and a blank line must follow each other directly, so an
    // unexpected extra note fails the case, including the one that expects none.
    std::string rows = "    File:                            " + std::string(c.name) + "\n";
    for (const auto& note : c.notes) rows += "    Note:                            " + note + "\n";
    EXPECT_NE(r.find(rows + "\n"), std::string::npos) << r;
  }
}

TEST_F(SbgTool, OnlyCentreOfGravity) {
  analyze(write("cog.json", R"({"settings": {"mechanicalSetup": {"leverArms": {"cog": [1.0, 0.0, 0.5]}}}})"));
  EXPECT_TRUE(f.dialogs().empty());
  LeverArmView* v = view();
  ASSERT_NE(v, nullptr);
  const LeverArmScene& scene = v->scene();
  ASSERT_EQ(scene.markers.size(), 2u);
  EXPECT_EQ(scene.markers[0].legend, "IMU Origin");
  EXPECT_EQ(scene.markers[1].legend, "Centre of Gravity");
  EXPECT_EQ(scene.markers[1].color, QColor("#FF9800"));
  EXPECT_EQ(scene.markers[1].annotation, "  Centre of Gravity\n  (1.000, 0.000, 0.500)");
  // The points span 1.0 in x, 0 in y and 0.5 in z. The longest span sets the side of the cube,
  // 1.0, and each axis is centred on its own middle: 0.5, 0 and 0.25. That gives 0 to 1, -0.5 to
  // 0.5 and -0.25 to 0.75, so the flat y axis still gets room.
  const LeverArmCube cube = lever_arm_cube(scene);
  const double lo[3] = {0.0, -0.5, -0.25}, hi[3] = {1.0, 0.5, 0.75};
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(cube.lo[i], lo[i]) << i;
    EXPECT_DOUBLE_EQ(cube.hi[i], hi[i]) << i;
  }
}

TEST_F(SbgTool, ProcessingSoftwareExportReportAndView) {
  analyze(data_path("file_analyzers/sbg/processing_export.json"));
  EXPECT_TRUE(f.dialogs().empty());
  std::string expected = read_file(data_path("file_analyzers/sbg/processing_export.report.txt"));
  expected.pop_back();
  EXPECT_EQ(f.report(), expected);
  LeverArmView* v = view();
  ASSERT_NE(v, nullptr);
  std::vector<std::string> legends;
  for (const auto& m : v->scene().markers) legends.push_back(m.legend);
  // The zero second monitoring point is not drawn.
  EXPECT_EQ(legends, (std::vector<std::string>{"IMU Origin", "Sensor Lever Arm", "GNSS 1 Antenna 1", "GNSS 1 Antenna 2",
                                               "Monitoring Point 1", "Monitoring Point 3"}));
  const auto& markers = v->scene().markers;
  EXPECT_EQ(markers[1].color, QColor("#00BCD4"));
  EXPECT_EQ(markers[2].annotation, "  GNSS 1 Antenna 1\n  (-1.000, -0.600, -2.500)");
  // Monitoring points share one colour and are told apart by their legend and annotation.
  EXPECT_EQ(markers[4].color, QColor("#795548"));
  EXPECT_EQ(markers[5].color, QColor("#795548"));
  EXPECT_EQ(markers[5].annotation, "  Monitoring Point 3\n  (-4.750, 1.200, 0.500)");
  EXPECT_TRUE(markers[5].line_from_origin);
}

TEST_F(SbgTool, AByteOrderMarkIsNoSyntaxError) {
  analyze(data_path("file_analyzers/sbg/byte_order_mark.json"));
  EXPECT_TRUE(f.dialogs().empty());  // no lever arms: said in the picture area, not a dialog
  std::string expected = read_file(data_path("file_analyzers/sbg/byte_order_mark.report.txt"));
  expected.pop_back();
  EXPECT_EQ(f.report(), expected);
}

TEST_F(SbgTool, FilesLargerThan64MBAreRefusedUnread) {
  // Sparse files: their size costs no disk and, refused, no reading.
  auto sized = [&](const std::string& name, std::uintmax_t size) {
    // The file has to exist before it can be resized. Growing it keeps the two bytes "{}" and
    // makes the rest read as zeros.
    const std::string path = write(name, "{}");
    std::filesystem::resize_file(path, size);
    return path;
  };
  struct Case {
    std::string name;
    std::uintmax_t size;
    std::string message;
  };
  // An MB is 2^20 bytes here. 190,000,000 bytes are 181.2 of them, shown as 182, and one byte over
  // the limit already reads as 65.
  const std::vector<Case> cases{
      {"survey.json", std::uintmax_t{200} << 20,
       "survey.json is 200 MB: INS configuration documents are at most 64 MB."},
      // Rounded up: a refused file never reads as the limit.
      {"just over.json", (std::uintmax_t{64} << 20) + 1,
       "just over.json is 65 MB: INS configuration documents are at most 64 MB."},
      {"digits.json", 190'000'000, "digits.json is 182 MB: INS configuration documents are at most 64 MB."},
  };
  f.tool->set_result("previous");
  for (const auto& c : cases) {
    analyze(sized(c.name, c.size));
    // Asking an empty list for its last entry is undefined, so the test stops if the refusal
    // showed no dialog.
    ASSERT_FALSE(f.dialogs().empty());
    EXPECT_EQ(f.dialogs().back().message, c.message);
  }
  // One dialog for each refused file, and none besides.
  EXPECT_EQ(f.dialogs().size(), cases.size());
  EXPECT_EQ(f.report(), "previous");

  // 64 MB itself is read: the zero bytes after "{}" are skipped and counted.
  analyze(sized("limit.json", std::uintmax_t{64} << 20));
  // No new dialog means the file was accepted: the limit is inclusive. Its size is 67,108,864
  // bytes, and taking off the two of "{}" leaves the 67,108,862 in the note.
  EXPECT_EQ(f.dialogs().size(), cases.size());
  EXPECT_NE(f.report().find("    Note:                            67108862 NUL bytes skipped from line 1\n"),
            std::string::npos);
}

TEST_F(SbgTool, OpenInTextEditor) {
  QPushButton* editor = nullptr;
  // The editor button is not among the action buttons, of which there is one, so it is looked up
  // by its label in the panel.
  for (QPushButton* b : f.tool->panel()->findChildren<QPushButton*>()) {
    if (b->text() == "Open in Text Editor") editor = b;
  }
  ASSERT_NE(editor, nullptr);
  editor->click();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].message, "Please select a file first.");

  const std::string path = data_path("file_analyzers/sbg/full_config.json");
  // Sets the path without pressing the action button; the click below has to work on a file that
  // was never analysed.
  f.set({{"filepath", path}});
  editor->click();
  EXPECT_EQ(f.dialogs().size(), 1u);
  ASSERT_EQ(f.recorder.desktop().started.size(), 1u);
  // The file is the last argument of the recorded launch, so the check does not depend on which
  // editor program comes before it.
  EXPECT_EQ(f.recorder.desktop().started[0].back(), path);
  EXPECT_TRUE(f.report().empty()) << "the editor action does not analyse";
}

// ---- End to end, as the runner drives it ----

TEST(SbgRunner, FixtureDocuments) {
  // Ends with a slash because the file names are appended directly.
  const std::string dir = data_path("file_analyzers/sbg/");
  auto full = corvalen::testing::run_runner({"SBG INS JSON Analyzer", "filepath=" + dir + "full_config.json"});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  EXPECT_EQ(full.out, read_file(dir + "full_config.report.txt"));

  for (const char* name : {"delta_export", "delta_without_ports", "byte_order_mark", "processing_export"}) {
    auto run = corvalen::testing::run_runner({"SBG INS JSON Analyzer", "filepath=" + dir + name + ".json"});
    EXPECT_EQ(run.exit_code, 0) << name << run.err;
    EXPECT_EQ(run.out, read_file(dir + name + ".report.txt")) << name;
    // An exit code of 0 is not enough: a message on the error stream would mean that the run
    // reported a problem and went on.
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << name << run.err;
  }

  // Nothing to draw: the report says so, and nothing else does.
  auto zero = corvalen::testing::run_runner({"SBG INS JSON Analyzer", "filepath=" + dir + "zero_lever_arms.json"});
  EXPECT_EQ(zero.exit_code, 0) << zero.err;
  EXPECT_EQ(zero.err.find("No non-zero lever arms"), std::string::npos) << zero.err;
  // The search starts with the 62-character rule, so "All zero" has to be the first row below it
  // and not just appear somewhere in the output.
  EXPECT_NE(zero.out.find(repeat("\u2500", 62) + "\n    Lever Arms:                      All zero\n"), std::string::npos);
}

// The vendor's own sample: every setting it holds is in the report.
TEST(SbgRunner, VendorSample) {
  const std::string path = data_path("file_analyzers/sbg/ellipse_settings.json");
  std::string report = read_file(data_path("file_analyzers/sbg/ellipse_settings.report.txt"));
  report.pop_back();
  // Ties the fixture to the real output. The checks below read the fixture text, and they say
  // something about the program because of this comparison.
  corvalen::testing::expect_runner_prints("SBG INS JSON Analyzer", {{"filepath", path}}, report);

  const std::string s = "    settings \u203a ";
  for (const std::string& line : {s + "insFilter \u203a validityThresholds \u203a rollPitch: 0.5",
                                  s + "insFilter \u203a validityThresholds \u203a position: 3.0",
                                  s + "aiding \u203a magnetometer \u203a useMagData: never",
                                  s + "aiding \u203a airData \u203a useAltitude: never",
                                  s + "clock \u203a source:       gnss", s + "gnss \u203a tracking \u203a qzss: True",
                                  s + "gnss \u203a security \u203a osnma: loose"}) {
    // The newlines on both sides force a whole-line match, so a value such as 0.5 cannot be
    // satisfied by a longer one. The very last line of the report could not be found this way, as
    // its newline was removed above.
    EXPECT_NE(report.find("\n" + line + "\n"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace corvalen::sbg
