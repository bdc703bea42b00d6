#include "ascii_xyz_viewer.h"

#include <QComboBox>
#include <QPushButton>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "core/number_text.h"
#include "core/text.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::join_lines;
using testing::split_lines;
using testing::ToolFixture;
using Outcome = testing::RunOutcome;
using Errors = std::vector<std::string>;
using xyz::ColumnStats;
using xyz::Rows;
using xyz::Separator;

std::string xyz_file(const std::string& name) { return data_path("file_analyzers/xyz/" + name); }

const std::string kRule = repeat("\u2550", 54);

// A run of the tool on a form of its own: the report and the error messages shown.
Outcome analyze(const testing::FormValues& values) { return testing::run_form<AsciiXYZTool>(values); }

// The lines of the report of a run that must show no dialog.
std::vector<std::string> report_lines(const testing::FormValues& values) {
  return split_lines(testing::accepted_report<AsciiXYZTool>(values));
}

// The lines of one report section: from the heading that starts with
// `heading` up to the next empty line.
std::vector<std::string> section(const std::vector<std::string>& lines, const std::string& heading) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (!in && l.rfind(heading, 0) == 0) {
      in = true;
    } else if (in && l.empty()) {
      break;
    }
    if (in) out.push_back(l);
  }
  return out;
}

std::string field_col(std::string_view text) { return rjust(text, 14); }

// ---------------------------------------------------------------- the form

TEST(AsciiXYZForm, RowsAndDefaults) {
  ToolFixture<AsciiXYZTool> f;
  const std::vector<std::pair<std::string, std::string>> defaults{
      {"filepath", ""}, {"delimiter", "Auto-detect"}, {"skip_rows", "0"},
      {"preview_n", "20"}, {"depth_col", "2"}, {"depth_thresh", "100"}};
  for (const auto& [key, value] : defaults) {
    ASSERT_TRUE(f.tool->_vars.count(key)) << key;
    EXPECT_EQ(f.tool->_vars.at(key)->get(), value) << key;
  }
  EXPECT_FALSE(f.tool->get_bool("flag_depth"));
  auto* combo = qobject_cast<QComboBox*>(f.tool->_widgets.at("delimiter"));
  ASSERT_NE(combo, nullptr);
  QStringList options;
  for (int i = 0; i < combo->count(); ++i) options << combo->itemText(i);
  EXPECT_EQ(options, (QStringList{"Auto-detect", "Whitespace", "Comma (CSV)", "Tab"}));
  EXPECT_EQ(f.tool->name(), "ASCII XYZ Viewer");
  EXPECT_EQ(f.tool->attributes().CATEGORY, "File Analyzers");
  EXPECT_EQ(f.tool->attributes().DESCRIPTION, "Inspect whitespace or CSV point files (X Y Z columns).");
  ASSERT_EQ(f.tool->action_buttons().size(), 1u);
  EXPECT_EQ(f.tool->action_buttons().front()->text().toStdString(), "Analyze File");
}

// ---------------------------------------------------------------- whole reports

TEST(AsciiXYZReport, SurveyFileWithHeaderCommentsAndOutliers) {
  const Outcome o = analyze({{"filepath", xyz_file("survey.xyz")}, {"skip_rows", "1"}, {"flag_depth", "true"}});
  EXPECT_EQ(o.errors, Errors{});
  const std::string l = "\u2500";
  EXPECT_EQ(o.report,
            join_lines({
                kRule,
                "  FILE : survey.xyz",
                kRule,
                "  Rows      : 5",
                "  Columns   : 3",
                "  Delimiter : Auto-detect",
                "  Header rows skipped: 1",
                "",
                "  " + l + l + " Column statistics " + repeat(l, 30),
                "  Col 0  min= 512000.0000  max= 512006.0000  mean= 512003.0000",
                "  Col 1  min=6712000.0000  max=6712002.0000  mean=6712001.0000",
                "  Col 2  min=   -130.4000  max=    -45.2000  mean=    -95.4680",
                "",
                "  " + l + l + " Depth outliers (col 2 > \u00b1100.0 m) " + repeat(l, 4),
                "  2 row(s) flagged:",
                "    Line      3  depth = -101.7500",
                "    Line      6  depth = -130.4000",
                "",
                "  " + l + l + " First 5 rows " + repeat(l, 25),
                "       512000.00      6712000.00          -45.20",
                "       512001.50      6712000.50         -101.75",
                "       512003.00      6712001.00          -99.99",
                "       512004.50      6712001.50         -100.00",
                "       512006.00      6712002.00         -130.40",
                "",
                kRule,
            }));
}

TEST(AsciiXYZReport, NoDataRowsIsAOneLineReport) {
  for (const auto& [file, skip] : std::vector<std::pair<std::string, std::string>>{
           {"empty.xyz", "0"}, {"survey.xyz", "100"}, {"cr_only.xyz", "5"}}) {
    const Outcome o = analyze({{"filepath", xyz_file(file)}, {"skip_rows", skip}});
    EXPECT_EQ(o.errors, Errors{}) << file;
    EXPECT_EQ(o.report, "File is empty or no data rows found after skipping headers.") << file;
  }
}

// ---------------------------------------------------------------- reading rules

struct ReadingCase {
  const char* file;
  const char* delimiter;
  const char* skip;
  std::vector<std::string> head;   // the Rows and Columns lines
  std::vector<std::string> stats;  // the statistics lines
};

TEST(AsciiXYZReport, DelimiterAndLineRules) {
  const std::vector<ReadingCase> cases{
      // Commas keep empty fields; blanks around a field are allowed in its number.
      {"empty_fields.csv", "Comma (CSV)", "1", {"  Rows      : 4", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      5.0000  max=      8.0000  mean=      6.5000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      // Auto-detect does not look at the file: a CSV line is one field...
      {"plain.csv", "Auto-detect", "0", {"  Rows      : 3", "  Columns   : 1"}, {"  Col 0  (non-numeric)"}},
      {"plain.csv", "Comma (CSV)", "1", {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      // ...unless
      // it holds blanks ("4, 5 ,6" gives "4,", "5" and ",6").
      {"empty_fields.csv", "Auto-detect", "0", {"  Rows      : 5", "  Columns   : 3"},
       {"  Col 0  (non-numeric)", "  Col 1  min=      5.0000  max=      5.0000  mean=      5.0000",
        "  Col 2  (non-numeric)"}},
      // Tabs keep empty fields; the line is trimmed first, so edge tabs go.
      {"tabs.tsv", "Tab", "0", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      5.0000  max=      5.0000  mean=      5.0000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      {"tabs.tsv", "Whitespace", "0", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      3.0000  max=      5.0000  mean=      4.0000",
        "  Col 2  min=      6.0000  max=      6.0000  mean=      6.0000"}},
      // CR alone ends a line; blank and comment lines are not rows.
      {"cr_only.xyz", "Whitespace", "0", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      2.0000  max=      8.0000  mean=      5.0000",
        "  Col 2  min=      3.0000  max=      9.0000  mean=      6.0000"}},
      // Header lines are counted before comments and blanks are looked at.
      {"cr_only.xyz", "Whitespace", "2", {"  Rows      : 1", "  Columns   : 3"},
       {"  Col 0  min=      7.0000  max=      7.0000  mean=      7.0000",
        "  Col 1  min=      8.0000  max=      8.0000  mean=      8.0000",
        "  Col 2  min=      9.0000  max=      9.0000  mean=      9.0000"}},
      // The byte-order mark stays on the first field, an undecodable byte is
      // U+FFFD, and non-ASCII blanks (no-break space, ideographic space) split.
      {"invalid_utf8.xyz", "Whitespace", "0", {"  Rows      : 4", "  Columns   : 3"},
       {"  Col 0  min=      4.0000  max=     10.0000  mean=      7.0000",
        "  Col 1  min=      2.0000  max=     11.0000  mean=      6.5000",
        "  Col 2  min=      3.0000  max=     12.0000  mean=      7.5000"}},
      // A text column beside numeric ones; a few text fields among numbers.
      {"text_column.xyz", "Auto-detect", "0", {"  Rows      : 3", "  Columns   : 4"},
       {"  Col 0  min=      1.0000  max=      3.0000  mean=      2.0000",
        "  Col 1  min=      2.0000  max=      3.0000  mean=      2.5000",
        "  Col 2  (non-numeric)",
        "  Col 3  min=     -6.0000  max=     -4.0000  mean=     -5.0000"}},
      // A leading not-a-number stays min and max; an infinity gives an
      // infinite mean; underscores between digits are allowed.
      {"specials.xyz", "Whitespace", "0", {"  Rows      : 5", "  Columns   : 2"},
       {"  Col 0  min=         nan  max=         nan  mean=         nan",
        "  Col 1  min=     -0.5000  max=         inf  mean=         inf"}},
      // Rows of different lengths: the widest row sets the column count.
      {"ragged.xyz", "Auto-detect", "0", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.6667",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      6.0000  max=      6.0000  mean=      6.0000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.delimiter + " / skip " + c.skip);
    const auto lines = report_lines({{"filepath", xyz_file(c.file)}, {"delimiter", c.delimiter}, {"skip_rows", c.skip}});
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 5), c.head);
    EXPECT_EQ(lines[5], std::string("  Delimiter : ") + c.delimiter);
    EXPECT_EQ(lines[6], std::string("  Header rows skipped: ") + c.skip);
    auto stats = section(lines, "  \u2500\u2500 Column statistics");
    ASSERT_FALSE(stats.empty());
    stats.erase(stats.begin());
    EXPECT_EQ(stats, c.stats);
  }
}

TEST(AsciiXYZReport, PreviewShowsFieldTextsRightAlignedByCharacters) {
  const auto csv = report_lines({{"filepath", xyz_file("empty_fields.csv")}, {"delimiter", "Comma (CSV)"}, {"skip_rows", "1"}});
  EXPECT_EQ(section(csv, "  \u2500\u2500 First"),
            (std::vector<std::string>{
                "  \u2500\u2500 First 4 rows " + repeat("\u2500", 25),
                "  " + field_col("1") + "  " + field_col("") + "  " + field_col("3"),
                "  " + field_col("4") + "  " + field_col(" 5 ") + "  " + field_col("6"),
                "  " + field_col("") + "  " + field_col("") + "  " + field_col(""),
                "  " + field_col("7") + "  " + field_col("8") + "  " + field_col(""),
            }));
  const auto utf8 = report_lines({{"filepath", xyz_file("invalid_utf8.xyz")}, {"preview_n", "2"}});
  EXPECT_EQ(section(utf8, "  \u2500\u2500 First"),
            (std::vector<std::string>{
                "  \u2500\u2500 First 2 rows " + repeat("\u2500", 25),
                "  " + std::string(12, ' ') + "\uFEFF1" + "  " + field_col("2") + "  " + field_col("3"),
                "  " + field_col("4") + "  " + field_col("5") + "  " + std::string(13, ' ') + "\uFFFD",
            }));
}

TEST(AsciiXYZReport, PreviewCountAndHeading) {
  const std::string l = "\u2500";
  struct Case {
    const char* preview;
    std::size_t shown;
    const char* heading;
  };
  for (const auto& c : std::vector<Case>{{"0", 0, "0"}, {"2", 2, "2"}, {"5", 5, "5"}, {"1000", 5, "5"}}) {
    const auto lines = report_lines({{"filepath", xyz_file("survey.xyz")}, {"skip_rows", "1"}, {"preview_n", c.preview}});
    const auto preview = section(lines, "  " + l + l + " First");
    ASSERT_FALSE(preview.empty()) << c.preview;
    EXPECT_EQ(preview.front(), "  " + l + l + " First " + c.heading + " rows " + repeat(l, 25));
    EXPECT_EQ(preview.size() - 1, c.shown) << c.preview;
    EXPECT_EQ(lines.back(), kRule);
  }
}

// ---------------------------------------------------------------- depth outliers

TEST(AsciiXYZOutliers, FiftyListedAndTheRestCounted) {
  const auto lines = report_lines({{"filepath", xyz_file("flagged_51.xyz")}, {"skip_rows", "2"}, {"flag_depth", "true"}});
  const auto outliers = section(lines, "  \u2500\u2500 Depth outliers");
  ASSERT_EQ(outliers.size(), 1u + 1u + 50u + 1u);
  EXPECT_EQ(outliers[1], "  51 row(s) flagged:");
  // Line numbers count data rows after the two header lines; the comment and
  // blank lines between rows are not counted.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(outliers[2 + i], fmt::format("    Line {:>6}  depth = {}", i + 3, fixed(-(101.0 + i * 0.25), 4)));
  }
  EXPECT_EQ(outliers.back(), "    \u2026 and 1 more");
}

TEST(AsciiXYZOutliers, ColumnThresholdAndMissingFields) {
  const std::string head = "  \u2500\u2500 Depth outliers (col ";
  struct Case {
    const char* file;
    const char* col;
    const char* thresh;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      // A row without the field is passed over; equal magnitude is not flagged.
      {"ragged.xyz", "1", "2", {head + "1 > \u00b12.0 m) \u2500\u2500\u2500\u2500", "  1 row(s) flagged:",
                                "    Line      3  depth = 5.0000"}},
      {"ragged.xyz", "1", "1.5", {head + "1 > \u00b11.5 m) \u2500\u2500\u2500\u2500", "  2 row(s) flagged:",
                                  "    Line      1  depth = 2.0000", "    Line      3  depth = 5.0000"}},
      // An index equal to the column count, and a column without numbers.
      {"ragged.xyz", "3", "0", {head + "3 > \u00b10.0 m) \u2500\u2500\u2500\u2500", "  None found."}},
      {"text_column.xyz", "2", "0", {head + "2 > \u00b10.0 m) \u2500\u2500\u2500\u2500", "  None found."}},
      // Magnitudes: negative depths compare by their absolute value.
      {"text_column.xyz", "3", "4.5", {head + "3 > \u00b14.5 m) \u2500\u2500\u2500\u2500", "  2 row(s) flagged:",
                                       "    Line      2  depth = -5.0000", "    Line      3  depth = -6.0000"}},
      // Infinity exceeds any finite threshold; not-a-number never does.
      {"specials.xyz", "1", "1e300", {head + "1 > \u00b11e+300 m) \u2500\u2500\u2500\u2500", "  1 row(s) flagged:",
                                      "    Line      2  depth = inf"}},
      {"specials.xyz", "0", "-1", {head + "0 > \u00b1-1.0 m) \u2500\u2500\u2500\u2500", "  4 row(s) flagged:",
                                   "    Line      2  depth = 2.0000", "    Line      3  depth = -3.0000",
                                   "    Line      4  depth = " + fixed(1e308, 4),
                                   "    Line      5  depth = " + fixed(1e308, 4)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " col " + c.col + " > " + c.thresh);
    const auto lines = report_lines(
        {{"filepath", xyz_file(c.file)}, {"depth_col", c.col}, {"depth_thresh", c.thresh}, {"flag_depth", "true"}});
    EXPECT_EQ(section(lines, head), c.expected);
  }
}

TEST(AsciiXYZOutliers, NoSectionAndThresholdUnreadWhenNotTicked) {
  const Outcome o = analyze({{"filepath", xyz_file("survey.xyz")}, {"depth_thresh", "deep"}});
  EXPECT_EQ(o.errors, Errors{});
  EXPECT_EQ(o.report.find("Depth outliers"), std::string::npos);
  const Outcome ticked = analyze({{"filepath", xyz_file("survey.xyz")}, {"depth_thresh", "deep"}, {"flag_depth", "true"}});
  EXPECT_EQ(ticked.errors, Errors{"'deep' is not a valid number for 'depth_thresh'"});
}

// ---------------------------------------------------------------- messages

TEST(AsciiXYZMessages, InputChecksInOrder) {
  const std::string survey = xyz_file("survey.xyz");
  const std::string missing = xyz_file("no_such_file.xyz");
  const std::vector<testing::RefusalCase> cases{
      {{{"filepath", "  "}, {"skip_rows", "x"}}, "Please select a file first."},
      {{{"filepath", missing}, {"skip_rows", "x"}}, "File not found:\n" + missing},
      {{{"filepath", data_path("file_analyzers/xyz")}}, "Not a regular file:\n" + data_path("file_analyzers/xyz")},
      {{{"filepath", survey}, {"skip_rows", "1.5"}, {"preview_n", "x"}}, "'1.5' is not a valid integer for 'skip_rows'"},
      {{{"filepath", survey}, {"preview_n", "many"}}, "'many' is not a valid integer for 'preview_n'"},
      {{{"filepath", survey}, {"depth_col", ""}}, "'' is not a valid integer for 'depth_col'"},
      // Negative counts and indexes are refused, every entry read first.
      {{{"filepath", survey}, {"skip_rows", "-1"}, {"depth_col", "z"}}, "'z' is not a valid integer for 'depth_col'"},
      {{{"filepath", survey}, {"skip_rows", "-1"}, {"preview_n", "-1"}}, "Header rows to skip cannot be negative."},
      {{{"filepath", survey}, {"preview_n", "-3"}, {"depth_col", "-1"}}, "Preview rows cannot be negative."},
      {{{"filepath", survey}, {"depth_col", "-1"}, {"depth_thresh", "x"}}, "Depth column index cannot be negative."},
  };
  testing::expect_refusals_on_new_forms<AsciiXYZTool>(cases);
}

TEST(AsciiXYZMessages, FailedRunKeepsThePreviousReport) {
  ToolFixture<AsciiXYZTool> f;
  f.set({{"filepath", xyz_file("survey.xyz")}}).press();
  const std::string before = f.report();
  ASSERT_NE(before.find("survey.xyz"), std::string::npos);
  f.set({{"preview_n", "-1"}}).press();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.report(), before);
}

TEST(AsciiXYZMessages, ReadFailureGivesTheSystemMessage) {
  // A regular file whose first read fails (Linux: unmapped address 0).
  const std::string unreadable = "/proc/self/mem";
  if (!std::filesystem::is_regular_file(unreadable)) GTEST_SKIP() << "needs /proc/self/mem";
  EXPECT_EQ(analyze({{"filepath", unreadable}}).errors, Errors{"Input/output error"});
  const auto [rows, error] = AsciiXYZTool::_read_file(unreadable, std::nullopt, 0);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(error, "Input/output error");
  const auto missing = AsciiXYZTool::_read_file(xyz_file("no_such_file.xyz"), std::nullopt, 0);
  EXPECT_TRUE(missing.first.empty());
  EXPECT_EQ(missing.second, "No such file or directory");
}

// ---------------------------------------------------------------- statistics

bool same_double(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void expect_stats(const std::optional<ColumnStats>& s, double min, double max, double mean) {
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(same_double(s->min, min)) << s->min << " vs " << min;
  EXPECT_TRUE(same_double(s->max, max)) << s->max << " vs " << max;
  EXPECT_TRUE(same_double(s->mean, mean)) << s->mean << " vs " << mean;
}

TEST(AsciiXYZStats, CompensatedMeanAndFirstNaNRule) {
  const Rows rows{{"1e16", "nan", "1", "a"},
                  {"1", "1", "nan", "b"},
                  {"-1e16", "2", "-2", " 3 "},
                  {"", "-5"}};
  const auto stats = AsciiXYZTool::_column_stats(rows, 6);
  ASSERT_EQ(stats.size(), 6u);
  // Plain summation loses the 1 beside 1e16; the compensated sum keeps it.
  expect_stats(stats[0], -1e16, 1e16, 1.0 / 3.0);
  // A not-a-number that comes first stays minimum and maximum.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  expect_stats(stats[1], nan, nan, nan);
  // A later one is passed over by min and max but spoils the mean.
  expect_stats(stats[2], -2.0, 1.0, nan);
  // Text fields are left out of their column.
  expect_stats(stats[3], 3.0, 3.0, 3.0);
  EXPECT_FALSE(stats[4].has_value());
  EXPECT_FALSE(stats[5].has_value());
  EXPECT_EQ(AsciiXYZTool::_column_stats(rows, 2).size(), 2u);
}

TEST(AsciiXYZStats, InfinitiesAndOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto stats = AsciiXYZTool::_column_stats({{"1", "inf", "1e308"}, {"inf", "-inf", "1e308"}}, 3);
  expect_stats(stats[0], 1.0, inf, inf);
  EXPECT_TRUE(std::isnan(stats[1]->mean));
  expect_stats(stats[2], 1e308, 1e308, inf);
}

// ---------------------------------------------------------------- number fast path

TEST(AsciiXYZParsing, FastPathGivesTheRuleResult) {
  std::vector<std::string> texts{
      "0", "-0", "+0", "1", "+1.5", "-1.5", ".5", "5.", ".", "-", "+", "+-1", "--1", "1e", "1e+", "1e-5", "1E5",
      "1.e3", "-.5e-3", "1_000", "1__0", "_1", "1_", "0x10", "nan", "-NaN", "inf", "-Infinity", " 3", "3 ", "1,5",
      "1.2.3", "1e400", "-1e400", "1e-400", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "0.1", "9007199254740993",
      "123456789012345678901234567890", "00001.0000", "1e0000000000000000000001", "1e-99999999999999999999",
      "\xef\xbf\xbd", "\xc2\xa0" "7", "", "e5", "1d5", "1f",
  };
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const int sign = rng() % 4;
    if (sign == 1) t += '-';
    if (sign == 2) t += '+';
    const int digits = static_cast<int>(rng() % 25);
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) t += '.';
      t += static_cast<char>('0' + rng() % 10);
    }
    if (rng() % 3 == 0) t += fmt::format("e{}", static_cast<int>(rng() % 700) - 350);
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    const auto fast = xyz::parse_field(t);
    const auto rule = parse_number(t);
    ASSERT_EQ(fast.has_value(), rule.has_value()) << "'" << t << "'";
    if (fast) EXPECT_TRUE(same_double(*fast, *rule) && std::signbit(*fast) == std::signbit(*rule)) << "'" << t << "'";
  }
}

// ---------------------------------------------------------------- streaming = whole file

// The straightforward whole-file reading: all bytes in memory, lines split
// at LF, CR LF and CR, every rule applied with the plain text helpers.
Rows reference_rows(const std::string& bytes, Separator sep, std::uint64_t skip) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      pending = false;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  Rows rows;
  for (std::size_t n = skip; n < lines.size(); ++n) {
    const std::string text = sanitize_utf8(lines[n]);
    const std::string_view line = trim(text);
    if (line.empty() || line.front() == '#') continue;
    const auto fields = sep ? split_on(line, *sep) : split_whitespace(line);
    rows.emplace_back(fields.begin(), fields.end());
  }
  return rows;
}

xyz::PointFileSummary reference_summary(const Rows& rows, const xyz::ScanOptions& o) {
  xyz::PointFileSummary s;
  s.row_count = rows.size();
  for (const auto& r : rows) s.column_count = std::max(s.column_count, r.size());
  s.stats = AsciiXYZTool::_column_stats(rows, s.column_count);
  if (o.flag_depth && o.depth_col < s.column_count && s.stats[o.depth_col]) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (o.depth_col >= rows[i].size()) continue;
      const auto v = parse_number(rows[i][o.depth_col]);
      if (!v || !(std::fabs(*v) > o.threshold)) continue;
      if (s.flagged.size() < 50) s.flagged.push_back({i + o.skip + 1, *v});
      ++s.flagged_count;
    }
  }
  for (std::size_t i = 0; i < rows.size() && i < o.preview; ++i) s.preview.push_back(rows[i]);
  return s;
}

// A small point file of everything the reader must cope with.
std::string random_point_file(std::mt19937_64& rng) {
  static const std::vector<std::string> tokens{
      "1.5", "-0", "1e5", "-250.75", "1_000", "nan", "-inf", "inf", ".5", "5.", "abc", "", "x1", "\xff", "caf\xc3\xa9",
      "1e400", "4.9e-324", "-101", "150", "-99.5", "+7", "0x1", "#", "1,5", "2\xc2\xa0" "3", "\xe3\x80\x80", "\xef\xbb\xbf" "1"};
  static const std::vector<std::string> seps{" ", "  ", "\t", ",", ", ", ",,", "\t\t", "\x0b", "\xc2\xa0"};
  static const std::vector<std::string> ends{"\n", "\r\n", "\r", "\n\n", "\r\r\n"};
  std::string out;
  const int lines = static_cast<int>(rng() % 40);
  for (int l = 0; l < lines; ++l) {
    const int kind = static_cast<int>(rng() % 10);
    if (kind == 0) {
      out += "  # comment 1 2 3";
    } else if (kind == 1) {
      out += " \t ";
    } else {
      if (rng() % 4 == 0) out += seps[rng() % seps.size()];
      const int fields = 1 + static_cast<int>(rng() % 6);
      for (int f = 0; f < fields; ++f) {
        if (f > 0) out += seps[rng() % seps.size()];
        out += tokens[rng() % tokens.size()];
      }
    }
    if (l + 1 < lines || rng() % 2 == 0) out += ends[rng() % ends.size()];
  }
  return out;
}

void expect_same_summary(const xyz::PointFileSummary& a, const xyz::PointFileSummary& b) {
  EXPECT_EQ(a.row_count, b.row_count);
  EXPECT_EQ(a.column_count, b.column_count);
  ASSERT_EQ(a.stats.size(), b.stats.size());
  for (std::size_t i = 0; i < a.stats.size(); ++i) {
    ASSERT_EQ(a.stats[i].has_value(), b.stats[i].has_value()) << "column " << i;
    if (a.stats[i]) expect_stats(a.stats[i], b.stats[i]->min, b.stats[i]->max, b.stats[i]->mean);
  }
  EXPECT_EQ(a.flagged_count, b.flagged_count);
  ASSERT_EQ(a.flagged.size(), b.flagged.size());
  for (std::size_t i = 0; i < a.flagged.size(); ++i) {
    EXPECT_EQ(a.flagged[i].line, b.flagged[i].line);
    EXPECT_TRUE(same_double(a.flagged[i].value, b.flagged[i].value));
  }
  EXPECT_EQ(a.preview, b.preview);
}

TEST(AsciiXYZStreaming, SameFiguresAsTheWholeFileReading) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("xyz_streaming_" + std::to_string(::getpid()) + ".xyz")).string();
  std::mt19937_64 rng(20240501);
  const std::vector<Separator> separators{std::nullopt, ',', '\t'};
  for (int round = 0; round < 300; ++round) {
    const std::string bytes = random_point_file(rng);
    { std::ofstream(path, std::ios::binary) << bytes; }
    xyz::ScanOptions o;
    o.sep = separators[rng() % separators.size()];
    o.skip = rng() % 4;
    o.preview = rng() % 12;
    o.flag_depth = rng() % 4 != 0;
    o.depth_col = rng() % 5;
    o.threshold = std::vector<double>{0.0, 100.0, -1.0, 1e300}[rng() % 4];
    SCOPED_TRACE("round " + std::to_string(round));
    const Rows expected_rows = reference_rows(bytes, o.sep, o.skip);
    const auto [rows, error] = AsciiXYZTool::_read_file(path, o.sep, o.skip);
    ASSERT_FALSE(error.has_value());
    EXPECT_EQ(rows, expected_rows);
    xyz::PointFileSummary streamed;
    ASSERT_FALSE(xyz::scan_point_file(path, o, streamed).has_value());
    const auto expected = reference_summary(expected_rows, o);
    expect_same_summary(streamed, expected);
    EXPECT_EQ(xyz::format_report("f", "Tab", o, streamed), xyz::format_report("f", "Tab", o, expected));
  }
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------- the registry and the runner

TEST(AsciiXYZRunner, FoundByTheRegistryAndRunHeadless) {
  const testing::FormValues values{
      {"filepath", xyz_file("survey.xyz")}, {"skip_rows", "1"}, {"flag_depth", "true"}, {"preview_n", "3"}};
  testing::expect_runner_prints("ASCII XYZ Viewer", values, analyze(values).report);
}

}  // namespace
}  // namespace corvalen
