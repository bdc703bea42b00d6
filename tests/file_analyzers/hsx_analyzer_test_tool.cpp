// The HSX File Analyzer: its report to the character, the lever arms it
// draws, and the tool driven through its form.
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>

#include "core/number_text.h"
#include "hsx_analyzer.h"
#include "support/test_support.h"
#include "widgets/figure.h"

namespace corvalen::hsx_analyzer {
namespace {

using testing::read_file;
using testing::split_lines;

// Checks the HSX report text, the lever-arm plot data, and the tool that shows both, working from
// fixture files and from summaries built by hand. In the report tests a Summary, parsed or filled
// in field by field, goes through HSXAnalyzerTool::_format and is compared line by line. The plot
// tests follow devices into points and points into a scene, without a window. The HsxTool tests
// set the file path, press the button, and then look at the dialogs, report, tabs and summary rows
// that the run left behind. The runner tests repeat the main outcomes from the command line.
std::string fixture(const std::string& name) { return testing::data_path("file_analyzers/hsx/" + name); }

// The lines of one report section: from its header to the blank line after it.
std::vector<std::string> section(const std::string& report, const std::string& header) {
  // The header has to match a whole line after its two leading spaces, count included, as in
  // "DEVICES  (0 found)". A header that is not in the report gives an empty vector, which tests
  // use to show that a section is left out. Where the report puts no blank line after a section,
  // the result runs on into the next one.
  const auto lines = split_lines(report);
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == "  " + header) in = true;
    if (!in) continue;
    if (l.empty()) break;
    out.push_back(l);
  }
  return out;
}

// The rule under section headings is made of 60 U+2500 characters. The line that closes the report
// uses U+2550 instead, so the two are not interchangeable in the expected text.
const std::string kRule = repeat("\u2500", 60);

// Sets just the file facts, so that a test which fills in one field sees the effect of that field
// alone. The size and line count are large enough to show digit grouping: 1,234,567 bytes and
// 20,480 lines.
hsx::Summary empty_summary() {
  hsx::Summary s;
  s.filename = "line.hsx";
  s.filesize = 1234567;
  s.lines = 20480;
  return s;
}

// Leaving out `enabled` stands for a device whose status is not stated. Such a device is still
// plotted, as the GNSS entry of the colour test shows; an explicit false is what removes it.
hsx::Device device(const std::string& name, std::vector<std::pair<std::string, hsx::Offset>> offsets,
                   std::optional<bool> enabled = std::nullopt) {
  hsx::Device d;
  d.name = name;
  d.offsets = std::move(offsets);
  d.enabled = enabled;
  return d;
}

TEST(HsxReport, ReportsOfFixturesAreExact) {
  // real_header: the header current software writes; after_midnight: times
  // below 10100 s; ini_sections: an INI section after the geodesy block.
  for (const char* name : {"real_header", "after_midnight", "ini_sections"}) {
    // Each name stands for a pair of files, name.hsx and name.report.txt. A deliberate change to
    // the report layout therefore means updating the stored reports together with the formatter.
    const hsx::Summary s = hsx::parse_hsx(fixture(std::string(name) + ".hsx"));
    EXPECT_EQ(HSXAnalyzerTool::_format(s), read_file(fixture(std::string(name) + ".report.txt"))) << name;
  }
}

TEST(HsxReport, ReportsOfWritersShapesAreExact) {
  // raw_dialect: OFF offsets and EC1 times; midnight_wrap: 14 s across
  // midnight; negative_times: a clock set to a local zone, from -60 s.
  for (const char* name : {"raw_dialect", "midnight_wrap", "negative_times"}) {
    const hsx::Summary s = hsx::parse_hsx(fixture(std::string(name) + ".hsx"));
    EXPECT_EQ(HSXAnalyzerTool::_format(s), read_file(fixture(std::string(name) + ".report.txt"))) << name;
  }
}

TEST(HsxPlot, OffRecordsAreDrawnAsPositionAntennas) {
  // analyze_hsx gives the report, the plot points and the unit in one call, so plot contents can
  // be tested without building the tool.
  const HsxAnalysis a = analyze_hsx(fixture("raw_dialect.hsx"));
  ASSERT_EQ(a.points.size(), 2u);
  EXPECT_EQ(a.points[0].label, "Echosounder\nPosition Antenna");
  EXPECT_EQ(a.points[0].x, 1.10);  // forward
  EXPECT_EQ(a.points[0].y, 0.25);  // starboard
  EXPECT_EQ(a.points[0].z, 0.45);  // down
  EXPECT_EQ(a.points[1].label, "GPS\nPosition Antenna");
  EXPECT_EQ(a.points[1].z, -3.5);
  // Two antennas and the origin make three markers.
  EXPECT_EQ(hsx_scene(a.points, "t").markers.size(), 3u);
}

TEST(HsxReport, OffsetUnitsHeadTheDevices) {
  struct Case {
    std::optional<std::int64_t> units;  // no HSP record when absent; -1: a record without the field
    std::string shown;
    std::string symbol;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "\u2014", "m"},        {-1, "\u2014", "m"}, {0, "Meters", "m"}, {1, "US Survey Feet", "US ft"},
      {2, "International Feet", "intl ft"}, {7, "code 7", "m"},
  };
  for (const auto& c : cases) {
    hsx::Summary s = empty_summary();
    // For the case -1, the units field is clamped to 0 and the last field becomes false. Code 0
    // alone would read as Meters, so this case proves that the flag is consulted before the code.
    if (c.units) s.hsp = hsx::SurveyParameters{0, 0, 0, 0, 0, 0, 0, std::max<std::int64_t>(*c.units, 0), *c.units >= 0};
    const auto rows = section(HSXAnalyzerTool::_format(s), "DEVICES  (0 found)");
    ASSERT_GE(rows.size(), 4u);  // the section runs on: no blank after an empty device list
    EXPECT_EQ(rows[2], "    Offset Units:                " + c.shown);
    EXPECT_EQ(rows[3], "    No devices found in header.");
    // The symbol has a fallback where the report does not: code 7 is shown as "code 7" in the
    // text, yet the axes are labelled "m".
    EXPECT_EQ(offset_unit_symbol(s), c.symbol);
  }
}

TEST(HsxReport, FeetOffsetsSayTheirUnit) {
  // A vessel set up in US survey feet: the offsets read 3.28 times those of
  // a metric file, and the report and the 3-D axes say so.
  const HsxAnalysis a = analyze_hsx(fixture("feet_offsets.hsx"));
  const auto lines = split_lines(a.report);
  const auto at = std::find(lines.begin(), lines.end(), "  DEVICES  (2 found)");
  // The iterator is dereferenced at fixed distances below, so a missing heading has to end the
  // test here. Distance 1 is the rule, 2 the units row and 3 the first device.
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 2), "    Offset Units:                US Survey Feet");
  EXPECT_EQ(*(at + 3), "  Device 0:  Sonar");
  EXPECT_EQ(a.unit, "US ft");
  EXPECT_EQ(hsx_scene(a.points, "t", a.unit).axis_unit, "US ft");
}

TEST(HsxReport, FileAndTimeRows) {
  // Empty strings are set on purpose for the FTP record and start time: they must look the same as
  // values that were never read, giving a dash or no row.
  hsx::Summary s = empty_summary();
  s.ftp_version = "";  // empty counts as absent
  s.start_time = "";
  const std::string empty = HSXAnalyzerTool::_format(s);
  EXPECT_EQ(section(empty, "FILE INFORMATION"),
            (std::vector<std::string>{"  FILE INFORMATION", kRule,
                                      "    File Name:                   line.hsx",
                                      "    File Size:                   1,234,567 bytes  (20,480 lines)",
                                      "    HSX Version:                 \u2014",
                                      "    FTP Record:                  \u2014"}));
  // With neither data_start nor data_end set, one row replaces the start, end and duration rows.
  EXPECT_EQ(section(empty, "DATE & TIME"),
            (std::vector<std::string>{"  DATE & TIME", kRule, "    Survey Date:                 \u2014",
                                      "    Data Times:                  No timed data records found"}));

  // Duration: seconds that round to 60.00 carry into minutes and hours.
  const std::vector<std::tuple<double, double, std::string>> spans = {
      {3600.0, 7323.5, "01h 02m 03.50s"},
      {100.0, 3699.999, "01h 00m 00.00s"},
      {10100.0, 10100.0, "00h 00m 00.00s"},
      {100.0, 172800.0, "47h 58m 20.00s"},
  };
  // The first span is 3723.5 s, which is 1 h, 2 min and 3.5 s. The second is 3599.999 s: rounding
  // just the seconds would print 00h 59m 60.00s, so rounding has to come before the split. The
  // last is 172700 s, and its 47 hours show that hours count up without turning into days at 24.
  for (const auto& [start, end, text] : spans) {
    s.data_start = start;
    s.data_end = end;
    const auto rows = section(HSXAnalyzerTool::_format(s), "DATE & TIME");
    // Heading, rule, survey date, start, end and duration make six rows. The assertion also
    // protects the index 5 used next.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], "    Duration:                    " + text) << start << ".." << end;
  }
  // 45296.5 s is 12 x 3600 + 34 x 60 + 56.5, hence 12:34:56.50. Start and end are equal because a
  // single timed record is a valid span.
  s.data_start = 45296.5;
  s.data_end = 45296.5;
  EXPECT_EQ(section(HSXAnalyzerTool::_format(s), "DATE & TIME")[3],
            "    Data Start:                  12:34:56.50  (45296.50 s)");
}

TEST(HsxReport, SurveyRowsAndSoundVelocity) {
  hsx::Summary s = empty_summary();
  s.surveyor = "A. Surveyor";
  s.vessel = "";
  // A sound velocity of 0 counts as not given: the expected section ends at the Area row, with no
  // velocity row and no dash.
  s.sound_vel = 0.0;
  auto rows = section(HSXAnalyzerTool::_format(s), "SURVEY INFORMATION");
  EXPECT_EQ(rows, (std::vector<std::string>{"  SURVEY INFORMATION", kRule,
                                            "    Surveyor:                    A. Surveyor",
                                            "    Vessel:                      \u2014",
                                            "    Project:                     \u2014",
                                            "    Area:                        \u2014"}));
  // 1498.25 is exact in binary, so one decimal is a true tie. It goes to the even digit and prints
  // 1498.2, not 1498.3; formatting that rounds halves up would fail here.
  s.sound_vel = 1498.25;
  rows = section(HSXAnalyzerTool::_format(s), "SURVEY INFORMATION");
  EXPECT_EQ(rows.back(), "    Sound Velocity:              1498.2 m/s");
}

TEST(HsxReport, NoDevicesLineIsFollowedByTheNextSection) {
  // The section helper cannot see this layout, since it stops at blank lines and there is none
  // here. The test therefore walks the full report from the heading.
  const auto lines = split_lines(HSXAnalyzerTool::_format(empty_summary()));
  const auto at = std::find(lines.begin(), lines.end(), "  DEVICES  (0 found)");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), kRule);
  EXPECT_EQ(*(at + 2), "    Offset Units:                \u2014");
  EXPECT_EQ(*(at + 3), "    No devices found in header.");
  EXPECT_EQ(*(at + 4), "  SOUND VELOCITY PROFILE");
}

TEST(HsxReport, DeviceBlock) {
  hsx::Summary s = empty_summary();
  // The offsets are given as starboard, forward, vertical. They test the number layout: 123.456789
  // is rounded to four decimals and exactly fills its eight-character field, while 1.5 is padded
  // on the left. The second entry is all zero and still gets its row, because the report lists
  // what the plot would drop.
  hsx::Device d = device("Tow Body", {{"Sonar Head 1", {1.5, -12.25, 123.456789}}, {"Offset 9", {}}}, false);
  d.dev_caps = "Depth";
  d.dv2_caps = "Sidescan";
  d.towfish = true;
  // Rotations are matched to offsets by mounting-point name and given as yaw, roll, pitch. "Offset
  // 9" has none, so its block has no Rotations row. The roll of 12345.5 is wider than its field
  // and must widen the row instead of being cut.
  d.rotations = {{"Sonar Head 1", {-0.5, 12345.5, 0.0}}};
  // The map key is the device number, which is where the 12 in the heading comes from.
  s.devices[12] = d;
  const auto lines = split_lines(HSXAnalyzerTool::_format(s));
  const auto at = std::find(lines.begin(), lines.end(), "  Device 12:  Tow Body");
  ASSERT_NE(at, lines.end());
  const std::vector<std::string> expected = {
      "  Device 12:  Tow Body",
      "      Capabilities:              Depth",
      "      HYSWEEP Type:              Sidescan",
      "      Mounted on:                Tow Fish",
      "      Status:                    DISABLED",
      "      [Sonar Head 1]",
      "        Offsets  \u2014 Starboard:   1.5000  Forward: -12.2500  Vertical: 123.4568",
      "        Rotations \u2014 Yaw:  -0.5000  Roll: 12345.5000  Pitch:   0.0000",
      "      [Offset 9]",
      "        Offsets  \u2014 Starboard:   0.0000  Forward:   0.0000  Vertical:   0.0000",
      "",
      "  SOUND VELOCITY PROFILE",
  };
  // The expected lines go on past the device to the blank line and the next heading, which pins
  // exactly one blank line after a device block.
  EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(expected.size())), expected);
}

TEST(HsxReport, GeodesyRows) {
  struct Case {
    std::map<std::string, std::string> g;
    std::vector<std::string> rows;
  };
  const std::string dash = "\u2014";
  // A missing key gives a dash, but an empty value is printed as empty for the grid name and zone
  // ID. Units is less simple: an empty UnitsName gives way to the Units value 1.0. Grid wins over
  // GridName when both are set. The ellipsoid, geoid and EPSG rows appear just when they have
  // something to say, so an empty ellipsoid and an EPSG code of 0 leave no row.
  const std::vector<Case> cases = {
      {{{"Zone", "15"}},
       {"    Grid Name:                   " + dash, "    Projection:                  " + dash + "  (" + dash + ")",
        "    Units:                       " + dash, "    Zone ID:                     " + dash,
        "    Zone Name:                   " + dash}},
      {{{"Grid", ""}, {"GridName", ""}, {"Projection", "UTM"}, {"UnitsName", ""}, {"Units", "1.0"}, {"ZoneId", ""},
        {"EPSG", "0"}, {"Ellipsoid", ""}},
       {"    Grid Name:                   ", "    Projection:                  Universal Transverse Mercator  (UTM)",
        "    Units:                       1.0", "    Zone ID:                     ",
        "    Zone Name:                   " + dash}},
      {{{"Grid", "UTM NAD83"}, {"GridName", "other"}, {"Projection", "XYZ"}, {"Geoid", "GEOID18"}, {"EPSG", "6347"},
        {"Ellipsoid", "GRS80"}, {"ZoneName", "UTM-15N"}},
       {"    Grid Name:                   UTM NAD83", "    Projection:                  XYZ  (XYZ)",
        "    Units:                       " + dash, "    Zone ID:                     " + dash,
        "    Zone Name:                   UTM-15N", "    Ellipsoid:                   GRS80",
        "    Geoid:                       GEOID18", "    EPSG Code:                   6347"}},
      {{{"Projection", "utm"}}, {}},  // codes match exactly: the code itself
  };
  for (const auto& c : cases) {
    hsx::Summary s = empty_summary();
    s.geodesy = c.g;
    const auto rows = section(HSXAnalyzerTool::_format(s), "GEODESY");
    ASSERT_GE(rows.size(), 4u);
    // An empty list of expected rows marks the case where the projection row alone is checked. It
    // is at index 3, after the heading, the rule and the grid name.
    if (c.rows.empty()) {
      EXPECT_EQ(rows[3], "    Projection:                  utm  (utm)");
      continue;
    }
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.end()), c.rows);
  }
  // Without geodesy values the heading is left out too, unlike the devices section, which stays
  // and says that nothing was found.
  EXPECT_TRUE(section(HSXAnalyzerTool::_format(empty_summary()), "GEODESY").empty());
}

TEST(HsxReport, DataRecordSummarySortsByCountKeepingFirstAppearance) {
  hsx::Summary s = empty_summary();
  // Three tags share the count 2, so the sort must be stable: POS, HCP and EC1 come out in the
  // order they went in. XYZ and EC1 have no description and repeat the tag. The HCP label is wider
  // than the label column, so its count follows after a single space.
  s.data_counts = {{"POS", 2}, {"XYZ", 1234567}, {"HCP", 2}, {"GYR", 5}, {"EC1", 2}};
  EXPECT_EQ(section(HSXAnalyzerTool::_format(s), "DATA RECORD SUMMARY"),
            (std::vector<std::string>{"  DATA RECORD SUMMARY", kRule,
                                      "    XYZ (XYZ):                   1,234,567",
                                      "    GYR (Gyro / Heading):        5",
                                      "    POS (Position):              2",
                                      "    HCP (Heave/Roll/Pitch (MRU)): 2",
                                      "    EC1 (EC1):                   2"}));
}

TEST(HsxReport, SonarRuntimeSettings) {
  hsx::Summary s = empty_summary();
  // Device 0 is the one entry in the device map. The settings of devices 4, 5 and 6 have no device
  // to take a name from and fall back to "Device N".
  s.devices[0] = device("Multibeam", {});
  // Range values are compared as numbers: 25, 50 and 100 give min=25 and max=100, where text order
  // would put "100" first. A list with one value prints it without min and max, and an empty list
  // prints no row.
  hsx::SnrEntry reson{22, 5, {{"50", "100", "25"}, {"220"}, {}, {"0"}, {}}};
  // The sonar ID decides which labels the settings get. Positions 5 and 6, counted from 0, have no
  // label for this ID and appear as P5 and P6. Values that are not numbers, such as a and b, are
  // still given a minimum and maximum.
  hsx::SnrEntry chirp{7, 8, {{"80", "100"}, {"3"}, {"350", "200"}, {"1200"}, {"20", "5"}, {"1"}, {"a", "b"}}};
  // Frequencies are listed in ascending order instead of as a range, and 0 is dropped when real
  // values exist: 400, 0, 200 becomes 200 and 400. A list holding nothing but 0, as for device 0,
  // still prints 0.
  hsx::SnrEntry freq{62, 5, {{}, {}, {}, {"400", "0", "200"}}};
  // Settings that pass the digit test but are no numbers as written are
  // ordered by their leading number instead of failing the run.
  hsx::SnrEntry odd{1, 5, {{"1.2.3", "1-2", "0.5", "-3"}, {"2-", "10"}, {}, {}, {"x", "y"}}};
  // For device 6, "1.2.3" counts as 1.2 and "1-2" as 1, so the range runs from -3 to 1.2.3, and
  // "2-" comes before "10". The values are printed as written, not as the numbers used to order
  // them.
  s.snr_summary = {{0, reson}, {4, chirp}, {5, freq}, {6, odd}};
  const auto lines = split_lines(HSXAnalyzerTool::_format(s));
  const auto at = std::find(lines.begin(), lines.end(), "  SONAR RUNTIME SETTINGS (SNR)");
  ASSERT_NE(at, lines.end());
  const std::vector<std::string> expected = {
      "  SONAR RUNTIME SETTINGS (SNR)",
      kRule,
      "  Device 0: Multibeam  (Sonar ID 22)",
      "      Range (m):                   min=25  max=100",
      "      Tx Power (dBs re 1uPa):      220",
      "      Frequency (kHz):             ",
      "        Frequencies Present:       0",
      "",
      "  Device 4: Device 4  (Sonar ID 7)",
      "      Pulse Power (%):             min=80  max=100",
      "      ADC Gain:                    3",
      "      Start Freq (x10 Hz):         min=200  max=350",
      "      End Freq (x10 Hz):           1200",
      "      Sweep Length (ms):           min=5  max=20",
      "      P5:                          1",
      "      P6:                          min=a  max=b",
      "",
      "  Device 5: Device 5  (Sonar ID 62)",
      "      Frequency (kHz):             ",
      "        Frequencies Present:       200  400",
      "",
      "  Device 6: Device 6  (Sonar ID 1)",
      "      Range (m):                   min=-3  max=1.2.3",
      "      Power (0-8):                 min=2-  max=10",
      "      \u2014:                           min=x  max=y",
      "",
      repeat("\u2550", 60),
  };
  // Comparing to the end of the report also shows that this section comes last when there are no
  // warnings: the closing rule follows directly, with no PARSE WARNINGS heading.
  EXPECT_EQ(std::vector<std::string>(at, lines.end()), expected);
}

TEST(HsxReport, ParseWarnings) {
  hsx::Summary s = empty_summary();
  s.errors = {"Could not read the file: Input/output error"};
  const auto lines = split_lines(HSXAnalyzerTool::_format(s));
  // Counting back from the end fixes the place of the warnings: heading, rule, one warning, a
  // blank line and the closing rule are the last five lines.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"  PARSE WARNINGS", kRule, "  ! Could not read the file: Input/output error",
                                            "", repeat("\u2550", 60)}));
}

TEST(HsxPlot, PointsOfEnabledDevicesInTheirColours) {
  hsx::Summary s = empty_summary();
  s.devices[0] = device("Sonar", {{"Sonar Head 1", {0.1, 1.35, 2.4}}, {"MRU", {}}, {"Gyro", {}}});
  s.devices[1] = device("Disabled", {{"Position Antenna", {1, 1, 1}}}, false);
  s.devices[2] = device("GNSS", {{"Position Antenna", {}}, {"Gyro", {0, 0, 0.5}}});
  s.devices[3] = device("No offsets", {});
  // Devices 4 to 9 bring the enabled devices to nine, one more than the eight colours, so that the
  // wrap to the first colour is reached.
  for (int n = 4; n <= 9; ++n) s.devices[n] = device("Unit " + std::to_string(n), {{"Offset 9", {1, 2, 3}}}, true);
  const auto points = collect_hsx_points(s);
  // One sonar head, two GNSS points and six units make nine. The zero MRU and Gyro entries are
  // dropped, while the zero Position Antenna is kept, so the zero test depends on the kind of
  // mounting point.
  ASSERT_EQ(points.size(), 9u);
  EXPECT_EQ(points[0].label, "Sonar\nSonar Head 1");
  EXPECT_EQ(points[0].short_label, "Sonar Head 1");
  EXPECT_EQ(points[0].dev_name, "Sonar");
  // The device gave starboard 0.1 first and forward 1.35 second; the plot swaps them, with x
  // forward and y starboard. Mixing up the two orders would mirror the drawing without any error.
  EXPECT_EQ(points[0].x, 1.35);  // forward
  EXPECT_EQ(points[0].y, 0.1);   // starboard
  EXPECT_EQ(points[0].z, 2.4);   // down
  EXPECT_EQ(points[0].color, "#2196F3");
  // The disabled device takes no colour; an all-zero antenna stays, at the origin.
  EXPECT_EQ(points[1].label, "GNSS\nPosition Antenna");
  EXPECT_EQ(points[1].color, "#4CAF50");
  EXPECT_EQ(points[2].label, "GNSS\nGyro");
  EXPECT_EQ(points[2].z, 0.5);
  // Device 3 has no offsets but takes #F44336; the ninth enabled device
  // (number 9) starts the colours again.
  EXPECT_EQ(points[3].dev_name, "Unit 4");
  EXPECT_EQ(points[3].color, "#FF9800");
  EXPECT_EQ(points[8].dev_name, "Unit 9");
  EXPECT_EQ(points[8].color, "#2196F3");

  // There is no tolerance: a millimetre counts as an offset. Negative zero compares equal to zero,
  // so a "-0.0" in a file does not create a point.
  EXPECT_TRUE(_is_nonzero_offset({0, 0, -0.001}));
  EXPECT_FALSE(_is_nonzero_offset({0, -0.0, 0}));
}

TEST(HsxPlot, SceneHasTheOriginAndOneLegendEntryPerDeviceName) {
  const std::vector<PlotPoint> points = {
      {"Head\nSonar Head 1", "Sonar Head 1", "Head", 1.35, -0.12, 2.4, "#2196F3"},
      {"Head\nSonar Head 2", "Sonar Head 2", "Head", 1.35, 0.12, 2.4, "#2196F3"},
      {"Head\nPosition Antenna", "Position Antenna", "Head", -3.2, -0.8, -4.1, "#4CAF50"},
  };
  const LeverArmScene scene = hsx_scene(points, "Device Lever Arms \u2014 a.hsx");
  EXPECT_EQ(scene.title, "Device Lever Arms \u2014 a.hsx");
  EXPECT_EQ(scene.axis_unit, "m");
  // Depth is positive downwards, so the z axis has to be inverted for a sonar below the origin to
  // be drawn below it.
  EXPECT_TRUE(scene.invert_y && scene.invert_z && !scene.invert_x);
  ASSERT_EQ(scene.markers.size(), 4u);
  const LeverArmMarker& origin = scene.markers[0];
  EXPECT_EQ(origin.shape, LeverArmMarker::Shape::Star);
  EXPECT_EQ(origin.area, 120.0);
  EXPECT_EQ(origin.color, QColor("#333333"));
  EXPECT_EQ(origin.annotation, "  Origin\n  (0, 0, 0)");
  EXPECT_EQ(origin.legend, "Sonar / INS Origin");
  EXPECT_FALSE(origin.line_from_origin);
  std::vector<std::string> legend;
  for (const auto& m : scene.markers) {
    if (!m.legend.empty()) legend.push_back(m.legend);
  }
  // Three points of the device "Head" give one legend entry. The entry goes by device name and not
  // by colour, since the third point has a colour of its own, which its marker keeps.
  EXPECT_EQ(legend, (std::vector<std::string>{"Sonar / INS Origin", "Head"}));
  const LeverArmMarker& head = scene.markers[1];
  // The two-space indent goes before the label as a whole, so the second line of a two-line label
  // starts at the margin. Coordinates follow in x, y, z order with three decimals.
  EXPECT_EQ(head.annotation, "  Head\nSonar Head 1\n  (1.350, -0.120, 2.400)");
  EXPECT_EQ(head.shape, LeverArmMarker::Shape::Circle);
  EXPECT_EQ(head.area, 80.0);
  EXPECT_TRUE(head.line_from_origin);
  EXPECT_EQ(head.line_opacity, 0.4);
  EXPECT_EQ(scene.markers[3].color, QColor("#4CAF50"));
}

// Base of the tests that press the tool's button. The accessors search the plot container on each
// call instead of keeping pointers, because a new run replaces the widgets; fetch them again after
// press(). A null result means that the last run drew no such widget. page_labels needs the tabs
// to exist.
class HsxTool : public ::testing::Test {
 protected:
  testing::ToolFixture<HSXAnalyzerTool> f;
  LeverArmView* view() const { return f.tool->plot_container()->findChild<LeverArmView*>(); }
  PlanView* track_view() const { return f.tool->plot_container()->findChild<PlanView*>(); }
  QTabWidget* tabs() const { return f.tool->plot_container()->findChild<QTabWidget*>(); }
  // The texts of the labels on a tab's page.
  std::vector<std::string> page_labels(int tab) const {
    std::vector<std::string> out;
    for (const QLabel* l : tabs()->widget(tab)->findChildren<QLabel*>()) out.push_back(l->text().toStdString());
    return out;
  }
};

TEST_F(HsxTool, FormRows) {
  EXPECT_EQ(f.tool->action_buttons().size(), 1u);
  // Qt reads a single & in button text as a shortcut marker, so a visible one is stored as &&. The
  // replacement turns the stored text back into what the user sees.
  EXPECT_EQ(f.tool->action_buttons()[0]->text().replace("&&", "&"), "Analyze & Plot");
  EXPECT_TRUE(f.tool->vars().count("filepath"));
  EXPECT_NE(f.tool->plot_container(), nullptr);
}

TEST_F(HsxTool, PathProblemsAreValueErrors) {
  // An earlier result is put in place so that the test can show that a refused path leaves it
  // untouched.
  f.tool->set_result("earlier report");
  f.set({{"filepath", "  "}}).press();
  f.set({{"filepath", "/nonexistent/x.hsx"}}).press();
  // /dev exists but is a directory, which separates the "not a regular file" answer from "not
  // found". The blank path above counts as no selection.
  f.set({{"filepath", "/dev"}}).press();
  ASSERT_EQ(f.dialogs().size(), 3u);
  EXPECT_EQ(f.dialogs()[0].title, "HSX File Analyzer \u2013 Error");
  EXPECT_EQ(f.dialogs()[0].message, "Please select an HSX file first.");
  EXPECT_EQ(f.dialogs()[1].message, "File not found:\n/nonexistent/x.hsx");
  EXPECT_EQ(f.dialogs()[2].message, "Not a regular file:\n/dev");
  EXPECT_EQ(f.report(), "earlier report");
  EXPECT_EQ(view(), nullptr);
}

TEST_F(HsxTool, AnalyzeWritesTheReportAndDrawsTheLeverArms) {
  const std::string path = fixture("real_header.hsx");
  f.set({{"filepath", path}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_EQ(f.report(), read_file(fixture("real_header.report.txt")));
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->scene().title, "Device Lever Arms \u2014 real_header.hsx");
  // Origin, sonar head, antenna: zero MRU and gyro entries and the disabled
  // motion sensor are not drawn.
  EXPECT_EQ(view()->scene().markers.size(), 3u);

  EXPECT_EQ(view()->scene().axis_unit, "m");

  // A second run replaces the view; a file without lever arms shows the notice.
  f.press();
  // Counting the children, instead of finding one, catches an old view left behind by the second
  // run.
  EXPECT_EQ(f.tool->plot_container()->findChildren<LeverArmView*>().size(), 1u);
  // A file with nothing to plot is no error: the report is written as usual, and the notice takes
  // the place of the previous view.
  f.set({{"filepath", fixture("geodesy_eoh.hsx")}}).press();
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(page_labels(0), (std::vector<std::string>{"No non-zero lever arms found to plot."}));
  EXPECT_NE(f.report().find("    Projection:                  Universal Transverse Mercator  (UTM)"),
            std::string::npos);
}

TEST_F(HsxTool, LeverArmsAndTrackInTabs) {
  f.set({{"filepath", fixture("real_header.hsx")}}).press();
  ASSERT_NE(tabs(), nullptr);
  ASSERT_EQ(tabs()->count(), 2);
  EXPECT_EQ(tabs()->tabText(0), "Lever arms");
  EXPECT_EQ(tabs()->tabText(1), "Track");
  EXPECT_EQ(tabs()->currentIndex(), 0);
  ASSERT_NE(track_view(), nullptr);
  EXPECT_EQ(track_view()->content().title(), "Survey Track \u2014 real_header.hsx");
  // The track axes spell out the unit name, whereas the lever-arm axes use the short symbol "m".
  EXPECT_EQ(track_view()->content().x_title(), "Easting [Meters]");
  EXPECT_EQ(track_view()->content().y_title(), "Northing [Meters]");
  // The track shares the plan view's toolbar.
  std::vector<std::string> buttons;
  for (const QToolButton* b : tabs()->widget(1)->findChildren<QToolButton*>()) buttons.push_back(b->text().toStdString());
  EXPECT_EQ(buttons, (std::vector<std::string>{"Home", "Save image\u2026"}));

  // Without POS records the track tab says so; a second run replaces the tabs.
  f.set({{"filepath", fixture("devices.hsx")}}).press();
  // The old tab widget must be gone after the second run. Otherwise the lookups below could find
  // the track of the previous file.
  EXPECT_EQ(f.tool->plot_container()->findChildren<QTabWidget*>().size(), 1u);
  EXPECT_EQ(track_view(), nullptr);
  EXPECT_EQ(page_labels(1), (std::vector<std::string>{"No position records to plot."}));
}

// The value of a summary column of an outcome.
SummaryValue cell(const FileOutcome& o, const std::string& column) {
  for (const auto& c : o.summary) {
    if (c.column == column) return c.value;
  }
  // ADD_FAILURE records the failure and carries on, which suits a function with a return value;
  // the fatal FAIL can be used only in functions that return void.
  ADD_FAILURE() << "no column " << column;
  return {};
}

TEST_F(HsxTool, SummaryRowsAndDocumentPictures) {
  // Several paths go into the one form field through join_paths, and one press analyses them in
  // order, giving one outcome per file.
  f.set({{"filepath", join_paths({fixture("real_header.hsx"), fixture("geodesy_eoh.hsx"), fixture("devices.hsx")})}})
      .press();
  EXPECT_TRUE(f.dialogs().empty());
  const auto& outcomes = f.tool->outcomes();
  ASSERT_EQ(outcomes.size(), 3u);
  const FileOutcome& real = outcomes[0];
  EXPECT_EQ(real.report, read_file(fixture("real_header.report.txt")));
  EXPECT_EQ(std::get<std::string>(cell(real, "survey_date")), "03/02/2024");
  EXPECT_DOUBLE_EQ(std::get<double>(cell(real, "data_start")), 51725.01);
  EXPECT_EQ(std::get<std::int64_t>(cell(real, "devices")), 4);
  EXPECT_EQ(std::get<std::int64_t>(cell(real, "POS")), 2);
  EXPECT_EQ(std::get<std::int64_t>(cell(real, "warnings")), 0);
  // The expected size is read from the fixture itself, so editing that file does not break this
  // check. The CSV test further down does hold the size as a literal.
  EXPECT_EQ(std::get<std::int64_t>(cell(real, "size_bytes")),
            static_cast<std::int64_t>(read_file(fixture("real_header.hsx")).size()));
  // The record tags of every file become columns, before the warnings.
  const auto columns = f.tool->summary_columns(outcomes);
  // Eleven fixed columns, at least one record tag, then warnings and error make 14. The check also
  // covers the range of eleven copied next.
  ASSERT_GE(columns.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(columns.begin(), columns.begin() + 11),
            (std::vector<std::string>{"file", "size_bytes", "lines", "hsx_version", "survey_date", "data_start",
                                      "data_end", "duration_s", "devices", "enabled_devices", "offset_units"}));
  EXPECT_NE(std::find(columns.begin(), columns.end(), "POS"), columns.end());
  EXPECT_EQ(columns[columns.size() - 2], "warnings");
  EXPECT_EQ(columns.back(), "error");
  // Lever arms and track; the track alone; the lever arms alone.
  const std::vector<std::size_t> pictures = {2, 1, 1};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto drawn = f.tool->pictures(outcomes[i], i == 0);
    ASSERT_EQ(drawn.size(), pictures[i]) << outcomes[i].path;
    // The image starts out black, so a background-coloured pixel near the corner proves that
    // paint() fills its own background and does not rely on the caller.
    QImage image(drawn.back().size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    drawn.back().paint(p, QRectF(QPointF(0, 0), drawn.back().size));
    // The painter must finish before the image is read.
    p.end();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(figure::kBackground)) << outcomes[i].path;
  }
  // A file without timed records gives an empty value, not 0, since 0 would be a real time at
  // midnight.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cell(outcomes[2], "data_start")));
}

#if defined(__linux__)
TEST_F(HsxTool, UnreadableFileShowsParseWarnings) {
  // /proc/self/mem passes as a regular file and can be opened, but reading from its start fails.
  // This reaches the path where the read itself goes wrong: the user gets a report with a warning,
  // not a dialog, and the file is not refused for lacking HSX records.
  f.set({{"filepath", "/proc/self/mem"}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  const auto lines = split_lines(f.report());
  ASSERT_GE(lines.size(), 3u);
  // The warning is third from the end, before the blank line and the closing rule. The size check
  // above keeps the unsigned subtraction from wrapping.
  EXPECT_EQ(lines[lines.size() - 3], "  ! Could not read the file: Input/output error");
}
#endif

// Files that hold no line of the format, as bytes.
const std::vector<std::pair<const char*, std::string>> kNotHsx = {
    {"empty", ""},
    {"random bytes", std::string("\x8f\x03\xd1\x7f\x00\xfe\x19\n\xab\xcd\x00\x01\x9c", 13)},
    {"a PDF renamed", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n%%EOF\n"},
    {"numbers only", "512000.00 4412000.00 12.5\n512001.00 4412000.00 12.6\n"},
};

TEST_F(HsxTool, FilesWithoutHsxRecordsAreRefused) {
  QTemporaryDir dir;
  // The cases reuse one path, each overwriting the last. The random bytes include NULs, which is
  // why that entry is built with an explicit length; a plain literal would end at the first NUL.
  for (const auto& [name, bytes] : kNotHsx) {
    SCOPED_TRACE(name);
    const std::string path = dir.filePath("not.hsx").toStdString();
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the tool reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    f.tool->set_result("earlier report");
    f.set({{"filepath", path}}).press();
    ASSERT_EQ(f.dialogs().size(), 1u);
    EXPECT_EQ(f.dialogs()[0].title, "HSX File Analyzer \u2013 Error");
    EXPECT_EQ(f.dialogs()[0].message, "No HSX records found: this does not look like an HSX file.");
    EXPECT_EQ(f.report(), "earlier report");
    // Clearing the recorded dialogs lets the next case again expect exactly one.
    f.recorder.desktop().dialogs.clear();
  }
}

TEST(HsxRunner, RefusesAFileWithoutHsxRecords) {
  QTemporaryDir dir;
  const std::string empty = dir.filePath("empty.hsx").toStdString();
  const std::string pdf = dir.filePath("manual.hsx").toStdString();
  std::ofstream(empty, std::ios::binary) << "";
  // The PDF entry is picked by position, so reordering kNotHsx changes what this test writes.
  std::ofstream(pdf, std::ios::binary) << kNotHsx[2].second;
  const std::string message = "No HSX records found: this does not look like an HSX file.";

  const auto one = testing::run_runner({"HSX File Analyzer", "filepath=" + pdf});
  EXPECT_EQ(one.exit_code, 1);
  // Nothing may reach standard output for a refused file; the message goes to standard error
  // alone.
  EXPECT_EQ(one.out, "");
  EXPECT_NE(one.err.find(message + "\n"), std::string::npos) << one.err;

  // Among several files: its row carries the message in `error`, the others
  // are read, and the exit code is that of a refused file.
  const std::string good = fixture("real_header.hsx");
  const auto csv = testing::run_runner({"--summary", "csv", "HSX File Analyzer", good, empty});
  EXPECT_EQ(csv.exit_code, 1);
  const auto rows = testing::lines_of(csv.out);
  ASSERT_EQ(rows.size(), 3u);
  // rfind with position 0 tests for a prefix. The literals are the size, line count, version and
  // date of the fixture, so they change when the fixture does.
  EXPECT_EQ(rows[1].rfind(good + ",2146,60,8,03/02/2024,", 0), 0u) << rows[1];
  const auto columns = static_cast<std::size_t>(std::count(rows[0].begin(), rows[0].end(), ',')) + 1;
  // With n columns, a row has n - 1 commas. The path fills the first cell and the message the
  // last, so the commas stand together between them. The \r stays because the rows end in CR LF
  // and the split is at LF.
  EXPECT_EQ(rows[2], empty + std::string(columns - 1, ',') + message + "\r");
  // 16 is the length of ",warnings,error\r", with the carriage return counted.
  EXPECT_EQ(rows[0].substr(rows[0].size() - 16), ",warnings,error\r");

  const auto json = testing::run_runner({"--summary", "json", "HSX File Analyzer", empty});
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_NE(json.out.find("\"error\":\"" + message + "\"}]"), std::string::npos) << json.out;
}

TEST_F(HsxTool, SummaryTimesAreTheRealSpan) {
  // data_start, data_end and duration_s in seconds, to the hundredth; the
  // warnings counted. Across midnight and below 0 the span is the real one.
  struct Case {
    const char* file;
    std::optional<double> start, end, duration;
    std::int64_t warnings;
  };
  const std::vector<Case> cases = {
      {"real_header.hsx", 51725.01, 51727.9, 2.89, 0},
      {"midnight_wrap.hsx", 86395.0, 86409.0, 14.0, 1},
      {"negative_times.hsx", -60.0, 60.0, 120.0, 1},
      {"raw_dialect.hsx", 43200.25, 43214.25, 14.0, 0},
      {"decimal_comma.hsx", std::nullopt, std::nullopt, std::nullopt, 1},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(fixture(c.file));
  f.set({{"filepath", join_paths(paths)}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  const auto& outcomes = f.tool->outcomes();
  ASSERT_EQ(outcomes.size(), cases.size());
  // Turns an empty cell into nullopt, so that missing times can be compared in the same way as
  // real ones.
  auto real = [](const SummaryValue& v) -> std::optional<double> {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return std::get<double>(v);
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    EXPECT_EQ(real(cell(outcomes[i], "data_start")), cases[i].start);
    EXPECT_EQ(real(cell(outcomes[i], "data_end")), cases[i].end);
    // The comparison is exact. Subtracting 51725.01 from 51727.9 in binary does not give the
    // double nearest to 2.89, so this holds only if the duration is rounded to hundredths after
    // the subtraction.
    EXPECT_EQ(real(cell(outcomes[i], "duration_s")), cases[i].duration);
    EXPECT_EQ(std::get<std::int64_t>(cell(outcomes[i], "warnings")), cases[i].warnings);
  }
  // As the table and the CSV write it.
  const std::string csv = summary_text(outcomes, f.tool->summary_columns(outcomes), SummaryFormat::Csv);
  // The number after the duration is the device count: 4 here and 0 for the midnight file. Whole
  // seconds keep their ".0" in the CSV.
  EXPECT_NE(csv.find(",51725.01,51727.9,2.89,4,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",86395.0,86409.0,14.0,0,"), std::string::npos) << csv;
}

TEST_F(HsxTool, OpenInTextEditor) {
  f.tool->open_in_editor();
  f.set({{"filepath", "/nonexistent/x.hsx"}});
  f.tool->open_in_editor();
  const std::string path = fixture("cr_only.hsx");
  f.set({{"filepath", path}});
  f.tool->open_in_editor();
  // From here on the recording desktop reports that programs fail to start, which leads to the
  // third dialog. Of the four calls, the third is the one that succeeds, hence three dialogs and
  // one started program.
  f.recorder.desktop().fail_starts = true;
  f.tool->open_in_editor();

  ASSERT_EQ(f.dialogs().size(), 3u);
  EXPECT_EQ(f.dialogs()[0].message, "Please select a file first.");
  EXPECT_EQ(f.dialogs()[1].message, "File not found:\n/nonexistent/x.hsx");
  EXPECT_EQ(f.dialogs()[2].message.rfind("Could not open file:\n", 0), 0u);
  ASSERT_EQ(f.recorder.desktop().started.size(), 1u);
  // The desktop's text editor (RecordingDesktop names it "text-editor").
  EXPECT_EQ(f.recorder.desktop().started[0], (std::vector<std::string>{"text-editor", path}));
}

TEST(HsxRunner, PrintsTheReport) {
  // The runner is held to the same stored report as the form, so the two ways of running the tool
  // cannot drift apart unnoticed.
  testing::expect_runner_prints("HSX File Analyzer", {{"filepath", fixture("real_header.hsx")}},
                                read_file(fixture("real_header.report.txt")));
}

}  // namespace
}  // namespace corvalen::hsx_analyzer
