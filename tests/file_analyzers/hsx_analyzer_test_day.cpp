// A survey day of HSX files checked as one: what differs between their
// headers, where the day has gaps and overlaps, and the summary columns
// that carry both. The day's fixtures come from make_day.py beside them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "core/number_text.h"
#include "hsx_analyzer.h"
#include "support/test_support.h"

namespace corvalen::hsx_analyzer {
namespace {

using testing::read_file;
using testing::split_lines;

// Runs the analyzer tool on several HSX files of one survey day and checks what it says about them
// together: differing settings, gaps and overlaps in time, summary columns and the marks in the
// plots. In the shared fixture, run() fills the form, presses the button and returns one outcome
// per file in the order given, while the comparison lines and the plot stay in the tool. Both
// belong to the latest run, so a test reads them before it runs again. The last two tests go round
// the form, through the command-line runner and the reader's own functions.
std::string day(const std::string& name) { return testing::data_path("file_analyzers/hsx_day/" + name); }

// The three zeros are fixed, so only single-digit numbers give four-digit file names.
std::vector<std::string> day_files(std::initializer_list<int> numbers) {
  std::vector<std::string> out;
  for (const int n : numbers) out.push_back(day("line_000" + std::to_string(n) + ".hsx"));
  return out;
}

// The value of a summary column of an outcome (empty when the row has none).
SummaryValue cell(const FileOutcome& o, const std::string& column) {
  for (const auto& c : o.summary) {
    if (c.column == column) return c.value;
  }
  return {};
}

// The rule character takes three bytes in UTF-8, so the line is built by repeating a string; a
// char could not hold it.
const std::string kDouble = repeat("\u2550", 60);
const std::string kSingle = repeat("\u2500", 60);

class HsxDay : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so form and results never pass from one
  // test to another, only between run() calls within one.
  testing::ToolFixture<HSXAnalyzerTool> f;

  // The result refers to data held by the tool and is not a copy. The gap is passed as text, in
  // seconds, the way a user types it.
  const std::vector<FileOutcome>& run(const std::vector<std::string>& paths, const std::string& gap = "60") {
    f.set({{"filepath", join_paths(paths)}, {"gap_threshold", gap}}).press();
    // Catches a run that ended in an error dialog. It has to be EXPECT, because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(f.dialogs().empty());
    return f.tool->outcomes();
  }
};

TEST_F(HsxDay, ReportsEveryDifferenceGapAndOverlap) {
  const auto& outcomes = run(day_files({1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(outcomes.size(), 6u);
  // The times add up as follows: the span is 7800 s, and 60 + 600 + 60 + 60 = 780 s between files
  // are not logged, which leaves 7020 s or 1 h 57 min. The 30 s overlap is counted once; adding up
  // the file lengths would give 7050 s.
  const std::vector<std::string> expected = {
      kDouble,
      "  CONSISTENCY ACROSS FILES",
      kDouble,
      "  6 files by start time; each setting against the value most files share (the earliest file's on a tie).",
      "",
      "  HEADERS",
      kSingle,
      "  line_0003.hsx  Device 2 \"MBES\" offset 3 forward  1.350 \u2192 1.530 m",
      "  line_0004.hsx  Device 2 \"MBES\" SNR last Tx Power (dBs re 1uPa)  220 \u2192 230",
      "  line_0005.hsx  PRO  TME -81.0000000000 0.9996000000 0.0000000000 500000.0000 0.0000 \u2192 "
      "LCC -81.0000000000 1.0000000000 33.0000000000 45.0000000000 0.0000",
      "  line_0005.hsx  Geodesy Projection  TME \u2192 LCC",
      "  Devices, offset units, survey limits, vessel: identical in 6 files",
      "",
      "  TIME",
      kSingle,
      "    Day:            03/02/2024 09:00:00.00 \u2192 03/02/2024 11:10:00.00",
      "    Span:           02h 10m 00.00s",
      "    Logged:         01h 57m 00.00s",
      "    Gaps over 60 s: 1",
      "    Overlaps:       1",
      "  line_0003.hsx  gap of 600.00 s after line_0002.hsx  (09:40:00.00 \u2192 09:50:00.00)",
      "  line_0004.hsx  overlaps line_0003.hsx by 30.00 s  (starts 10:09:30.00, line_0003.hsx ends 10:10:00.00)",
      kDouble,
  };
  EXPECT_EQ(f.tool->comparison(), expected);
  // In the window: right after the summary table, before the first file's report.
  const std::string report = f.report();
  const auto section = report.find("  CONSISTENCY ACROSS FILES");
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(section, report.find("==> "));
  // The window must show exactly what several_text() builds from the same outcomes and lines.
  EXPECT_EQ(report, f.tool->several_text(outcomes, expected));
  // The day's track marks the gap, from where line_0002 ends to where line_0003 begins.
  const auto* view = f.tool->plot_container()->findChild<PlanView*>();
  ASSERT_NE(view, nullptr);
  const auto* track = dynamic_cast<const TrackPicture*>(&view->content());
  // The pointer form of dynamic_cast gives null for another kind of picture, so the test fails
  // here instead of throwing.
  ASSERT_NE(track, nullptr);
  // One gap only: the 60 s pauses are not over the threshold, and an overlap is no gap.
  ASSERT_EQ(track->gaps().size(), 1u);
  EXPECT_EQ(track->gaps()[0].label, "600 s");
  EXPECT_DOUBLE_EQ(track->gaps()[0].from.x, 502280.0);
  EXPECT_DOUBLE_EQ(track->gaps()[0].to.x, 500000.0);
  const auto legend = track->legend_texts();
  EXPECT_NE(std::find(legend.begin(), legend.end(), "Gap between files (1)"), legend.end());
  // The lever arms of line_0003 show where most files have its sonar head:
  // a faint marker there, a line from it to where this file has it.
  const auto moved = std::static_pointer_cast<const HsxAnalysis>(outcomes[2].data);
  // The two lists run in parallel: a reference belongs to the point with the same index.
  ASSERT_EQ(moved->references.size(), moved->points.size());
  const LeverArmScene scene = hsx_scene(moved->points, "t", "m", moved->references);
  // One marker besides the points, the points themselves, and one faint marker at the end. Points
  // that did not move add none, or the count would be higher.
  ASSERT_EQ(scene.markers.size(), 1 + moved->points.size() + 1);
  const LeverArmMarker& faint = scene.markers.back();
  // Only the first coordinate differs from the line's end, 1.35 against 1.53, the same forward
  // offsets that the report lists.
  EXPECT_EQ((std::array<double, 3>{faint.x, faint.y, faint.z}), (std::array<double, 3>{1.35, 0.12, 2.4}));
  ASSERT_TRUE(faint.line_to);
  EXPECT_EQ(*faint.line_to, (std::array<double, 3>{1.53, 0.12, 2.4}));
  EXPECT_EQ(faint.legend, "Where most files have it");
  EXPECT_FALSE(faint.line_from_origin);
  EXPECT_LT(faint.color.alphaF(), 0.5);
  // Files where nothing moved draw as they do alone.
  EXPECT_TRUE(std::static_pointer_cast<const HsxAnalysis>(outcomes[0].data)->references.empty());
  // Each file's own report is as it is alone.
  testing::ToolFixture<HSXAnalyzerTool> alone;
  alone.set({{"filepath", day("line_0003.hsx")}}).press();
  EXPECT_EQ(outcomes[2].report, alone.report());
  // With a single file there is nothing to compare, so no section is made.
  EXPECT_TRUE(alone.tool->comparison().empty());
}

TEST_F(HsxDay, SummaryColumnsCountDifferencesAndGaps) {
  // Given out of time order: the gaps still follow the times.
  const auto& outcomes = run(day_files({4, 1, 2, 3, 5, 6}));
  const auto columns = f.tool->summary_columns(outcomes);
  ASSERT_GE(columns.size(), 13u);
  EXPECT_EQ(columns[11], "differs");
  EXPECT_EQ(columns[12], "gap_before_s");
  // Values follow the order given, so line_0004 comes first. line_0005 has 2 because its PRO
  // record and its geodesy projection are counted separately.
  const std::vector<std::optional<std::int64_t>> differs = {1, 0, 0, 1, 2, 0};
  // A negative value is an overlap, and the earliest file has no value since nothing comes before
  // it. The column also gives the 60 s pauses that the report does not list as gaps.
  const std::vector<std::optional<double>> gaps = {-30.0, std::nullopt, 60.0, 600.0, 60.0, 60.0};
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    SCOPED_TRACE(outcomes[i].path);
    // std::get throws if the cell is empty or of another type, so a missing column cannot pass as
    // zero.
    EXPECT_EQ(std::get<std::int64_t>(cell(outcomes[i], "differs")), differs[i]);
    const SummaryValue gap = cell(outcomes[i], "gap_before_s");
    if (gaps[i]) {
      EXPECT_DOUBLE_EQ(std::get<double>(gap), *gaps[i]);
    } else {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(gap));
    }
  }
  const std::string csv = summary_text(outcomes, columns, SummaryFormat::Csv);
  // The two columns stand between the fixed ones and the record counts, of which POS is the first.
  EXPECT_NE(csv.find(",offset_units,differs,gap_before_s,POS,"), std::string::npos) << csv;
  // The row of line_0005, the only one with two differences; the 20 falls under POS.
  EXPECT_NE(csv.find(",Meters,2,60.0,20,"), std::string::npos) << csv;
}

TEST_F(HsxDay, IdenticalFilesSayIdentical) {
  run(day_files({1, 2, 6}));
  const auto& lines = f.tool->comparison();
  // Seven lines come first: three of banner, the file count, a blank, the heading and its rule.
  // Index 7 is therefore the first finding, and the blank at 8 shows that it is the only one.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[7],
            "  Devices, offsets, offset units, survey limits, geodesy, vessel, sonar settings: identical in 3 files");
  EXPECT_EQ(lines[8], "");
  // 60 s between lines is no gap over the 60 s threshold; over 50 s it is.
  run(day_files({1, 2}));
  const auto& over_60 = f.tool->comparison();
  EXPECT_NE(std::find(over_60.begin(), over_60.end(), "    Gaps over 60 s: 0"), over_60.end());
  run(day_files({1, 2}), "50");
  const auto& over_50 = f.tool->comparison();
  EXPECT_NE(std::find(over_50.begin(), over_50.end(),
                      "  line_0002.hsx  gap of 60.00 s after line_0001.hsx  (09:20:00.00 \u2192 09:21:00.00)"),
            over_50.end());
}

TEST_F(HsxDay, ADeviceAFileLacksOrAloneHasIsOneLine) {
  // Two copies of line_0001 beside it: one without the Gyro (DEV/DV2/OF2 1),
  // one with a fourth device.
  QTemporaryDir dir;
  const std::string text = read_file(day("line_0001.hsx"));
  std::string without, with_extra;
  for (const auto& line : split_lines(text)) {
    // The blank after the number matters: without it "DEV 1" would also match device 10 and above.
    if (line.rfind("DEV 1 ", 0) != 0 && line.rfind("DV2 1 ", 0) != 0 && line.rfind("OF2 1 ", 0) != 0) {
      without += line + "\n";
    }
    // Added ahead of the EOH line itself, so the extra device stands in the header like the
    // others.
    if (line.rfind("EOH", 0) == 0) with_extra += "DEV 7 4 \"Spare GNSS\"\nOF2 7 0 1.000 2.000 -3.000 0.000 0.000 0.000 0.000\n";
    with_extra += line + "\n";
  }
  const std::string a = dir.filePath("line_0001.hsx").toStdString();
  const std::string b = dir.filePath("no_gyro.hsx").toStdString();
  const std::string c = dir.filePath("extra.hsx").toStdString();
  // The unchanged copy settles the majority: two of three files have the Gyro, and two of three
  // lack device 7.
  std::ofstream(a, std::ios::binary) << text;
  std::ofstream(b, std::ios::binary) << without;
  std::ofstream(c, std::ios::binary) << with_extra;
  const auto& outcomes = run({a, b, c});
  const auto& lines = f.tool->comparison();
  ASSERT_GE(lines.size(), 9u);
  // Besides the name: capabilities, type, status, mount and six offset figures.
  EXPECT_EQ(lines[7], "  no_gyro.hsx  Device 1 \"Gyro\"  not in this file (10 settings)");
  EXPECT_EQ(lines[8], "  extra.hsx  Device 7 \"Spare GNSS\"  only in this file (10 settings)");
  // A missing or extra device counts as one difference, not as ten. The explicit int64 matters
  // because variants are equal only if they hold the same type.
  EXPECT_EQ(cell(outcomes[1], "differs"), SummaryValue(std::int64_t{1}));
  EXPECT_EQ(cell(outcomes[2], "differs"), SummaryValue(std::int64_t{1}));
}

TEST_F(HsxDay, DatesUnreadFilesAndTheThreshold) {
  QTemporaryDir dir;
  // The first line logged a day later, and a file that is no HSX file.
  std::string next_day = read_file(day("line_0001.hsx"));
  // Replaces the first occurrence by a date of the same length. If the fixture lost that date,
  // find() would give npos and replace() would throw.
  next_day.replace(next_day.find("03/02/2024"), 10, "03/03/2024");
  const std::string later = dir.filePath("line_0009.hsx").toStdString();
  const std::string broken = dir.filePath("broken.hsx").toStdString();
  std::ofstream(later, std::ios::binary) << next_day;
  std::ofstream(broken, std::ios::binary) << "not a survey\n";
  const auto& outcomes = run({day("line_0001.hsx"), broken, later, day("line_0002.hsx")});
  ASSERT_EQ(outcomes.size(), 4u);
  const auto& lines = f.tool->comparison();
  auto has = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("  3 of 4 files by start time; each setting against the value most files share (the earliest "
                  "file's on a tie)."));
  EXPECT_TRUE(has("  broken.hsx  not compared: the file could not be read"));
  EXPECT_TRUE(has("  line_0009.hsx  date 03/03/2024 (most files: 03/02/2024)"));
  EXPECT_TRUE(has("    Day:            03/02/2024 09:00:00.00 \u2192 03/03/2024 09:20:00.00"));
  // From 09:40 to 09:00 on the next day is 23 h 20 min = 84000 s. Judged by clock time alone, the
  // file would seem to start before the others.
  EXPECT_TRUE(has("  line_0009.hsx  gap of 84000.00 s after line_0002.hsx  (09:40:00.00 \u2192 09:00:00.00)"));
  // An unread file has an empty cell; a 0 would claim that it agrees with the rest.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cell(outcomes[1], "differs")));

  // A threshold that is no number of seconds is refused, and only with several files.
  const testing::FormValues two = {{"filepath", join_paths(day_files({1, 2}))}};
  // nan needs its own case: every ordering comparison with it is false, so a plain check for
  // values below zero would let it through.
  for (const char* bad : {"-1", "nan", "inf"}) {
    testing::expect_refused<HSXAnalyzerTool>({{"gap_threshold", bad}}, "HSX File Analyzer \u2013 Error",
                                             "The gap between files must be 0 seconds or more.", two);
  }
  // The same -1 is accepted with one file, where the threshold is not used.
  EXPECT_FALSE(testing::accepted_report<HSXAnalyzerTool>({{"filepath", day("line_0001.hsx")}, {"gap_threshold", "-1"}})
                   .empty());
}

TEST(HsxDayRunner, PrintsTheSectionFirstAndTakesTheThreshold) {
  const auto out = testing::run_runner({"HSX File Analyzer", "gap_threshold=30", day("line_0001.hsx"),
                                        day("line_0002.hsx")});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  const auto lines = testing::lines_of(out.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], kDouble);
  EXPECT_EQ(lines[1], "  CONSISTENCY ACROSS FILES");
  // The pause of 60 s between the two lines is over this threshold, though not over the 60 s used
  // in the window tests.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    Gaps over 30 s: 1"), lines.end());
  const auto first_report = std::find(lines.begin(), lines.end(), "==> " + day("line_0001.hsx") + " <==");
  ASSERT_NE(first_report, lines.end());
  // The section ends with its closing rule and one blank line, directly before the first file's
  // report.
  EXPECT_EQ(*(first_report - 2), kDouble);
  EXPECT_EQ(*(first_report - 1), "");
}

TEST(HsxDayFacts, DayNumbersAndReaderFields) {
  EXPECT_EQ(hsx::day_number("01/01/1970"), 0);
  // 54 years of 365 days plus 13 leap days make 19723 for 1 January 2024; 31 + 29 + 1 more days
  // lead to 2 March.
  EXPECT_EQ(hsx::day_number("03/02/2024"), 19784);
  EXPECT_EQ(hsx::day_number("03/01/2024").value() - hsx::day_number("02/28/2024").value(), 2);  // a leap year
  for (const char* bad : {"", "2024-03-02", "13/01/2024", "03/02", "aa/bb/cccc"}) {
    // Day 0 is a valid result, so a refused text gives an empty optional and not a zero. The month
    // comes first, which is why 13/01/2024 is refused.
    EXPECT_FALSE(hsx::day_number(bad)) << bad;
  }
  const hsx::Summary s = hsx::parse_hsx(day("line_0004.hsx"));
  EXPECT_EQ(s.draft, 0.35);
  EXPECT_EQ(s.geodesy_records.at("ELL").joined(), "WGS-84 6378137.000 298.257223563");
  // The settings are kept as text from the first and the last SNR record. Only the second differs,
  // 220 against 230, the change the day's report shows for line_0004.
  const hsx::SnrEntry& snr = s.snr_summary.at(2);
  EXPECT_EQ(snr.first, (std::vector<std::string>{"150", "220", "300", "400", "50"}));
  EXPECT_EQ(snr.last, (std::vector<std::string>{"150", "230", "300", "400", "50"}));
  // Turns a label back into its offset number, the reverse of offset_label(): the first sonar head
  // is offset 3, and a label without a number gives no result.
  EXPECT_EQ(hsx::offset_number("Sonar Head 1"), 3);
  EXPECT_EQ(hsx::offset_number("Offset 12"), 12);
  EXPECT_FALSE(hsx::offset_number("Head"));
}

}  // namespace
}  // namespace corvalen::hsx_analyzer
