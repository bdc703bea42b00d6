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
    ASSERT_TRUE(f.tool->vars().count(key)) << key;
    EXPECT_EQ(f.tool->vars().at(key)->get(), value) << key;
  }
  EXPECT_FALSE(f.tool->get_bool("flag_depth"));
  auto* combo = qobject_cast<QComboBox*>(f.tool->widgets().at("delimiter"));
  ASSERT_NE(combo, nullptr);
  QStringList options;
  for (int i = 0; i < combo->count(); ++i) options << combo->itemText(i);
  EXPECT_EQ(options, (QStringList{"Auto-detect", "Whitespace", "Comma (CSV)", "Tab", "Semicolon"}));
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
                "  Delimiter : Auto-detect (Whitespace)",
                "  Header rows skipped: 1",
                "",
                "  " + l + l + " Column statistics " + repeat(l, 30),
                "  Col 0 (Easting)   min= 512000.0000  max= 512006.0000  mean= 512003.0000",
                "  Col 1 (Northing)  min=6712000.0000  max=6712002.0000  mean=6712001.0000",
                "  Col 2 (Depth)     min=   -130.4000  max=    -45.2000  mean=    -95.4680",
                "",
                "  " + l + l + " Depth outliers (col 2 > \u00b1100.0 m) " + repeat(l, 4),
                "  2 row(s) flagged:",
                "    Line      5  depth = -101.7500",
                "    Line      9  depth = -130.4000",
                "",
                "  " + l + l + " First 5 rows " + repeat(l, 25),
                "         Easting        Northing           Depth",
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
  const char* delimiter_line;      // what the report says was used
  std::vector<std::string> head;   // the Rows and Columns lines
  std::vector<std::string> stats;  // the statistics lines
  const char* header_rows = nullptr;  // what "Header rows skipped:" says, when not the count skipped
};

TEST(AsciiXYZReport, DelimiterAndLineRules) {
  const std::vector<ReadingCase> cases{
      // Commas keep empty fields; blanks around a field are allowed in its
      // number; the skipped header names the columns.
      {"empty_fields.csv", "Comma (CSV)", "1", "Comma (CSV)", {"  Rows      : 4", "  Columns   : 3"},
       {"  Col 0 (x)  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1 (y)  min=      5.0000  max=      8.0000  mean=      6.5000",
        "  Col 2 (z)  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      // Auto-detect looks at the data lines: a leading line holding no
      // number is a header line, found and skipped...
      {"plain.csv", "Auto-detect", "0", "Auto-detect (Comma)", {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0 (x)  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1 (y)  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2 (z)  min=      3.0000  max=      6.0000  mean=      4.5000"},
       "1 (detected)"},
      // ...and with the header skipped the commas are found alike.
      {"plain.csv", "Auto-detect", "1", "Auto-detect (Comma)", {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0 (x)  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1 (y)  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2 (z)  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      {"auto_comma.csv", "Auto-detect", "0", "Auto-detect (Comma)", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min= 512000.5000  max= 512003.0000  mean= 512001.6667",
        "  Col 1  min=6712000.2500  max=6712001.0000  mean=6712000.6667",
        "  Col 2  min=   -101.2500  max=    -45.5000  mean=    -81.9167"}},
      // Lines with empty fields give different counts of numbers but the
      // same count of fields: the commas fit.
      {"empty_fields.csv", "Auto-detect", "0", "Auto-detect (Comma)", {"  Rows      : 4", "  Columns   : 3"},
       {"  Col 0 (x)  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1 (y)  min=      5.0000  max=      8.0000  mean=      6.5000",
        "  Col 2 (z)  min=      3.0000  max=      6.0000  mean=      4.5000"},
       "1 (detected)"},
      // Semicolons take decimal commas, chosen or detected (the comment
      // line is not looked at).
      {"decimal_comma.csv", "Auto-detect", "0", "Auto-detect (Semicolon)", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min= 500000.1200  max= 500002.5000  mean= 500001.2067",
        "  Col 1  min=6200000.5000  max=6200002.0000  mean=6200001.2500",
        "  Col 2  min=   -101.5000  max=     13.7500  mean=    -25.0833"}},
      {"decimal_comma.csv", "Semicolon", "0", "Semicolon", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min= 500000.1200  max= 500002.5000  mean= 500001.2067",
        "  Col 1  min=6200000.5000  max=6200002.0000  mean=6200001.2500",
        "  Col 2  min=   -101.5000  max=     13.7500  mean=    -25.0833"}},
      {"semicolon.csv", "Auto-detect", "0", "Auto-detect (Semicolon)", {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      // Blank-separated numbers with decimal commas are not comma-separated
      // values: they are left as text rather than read as wrong numbers.
      {"blank_decimal_comma.xyz", "Auto-detect", "0", "Auto-detect (Whitespace)",
       {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0  (non-numeric)", "  Col 1  (non-numeric)", "  Col 2  (non-numeric)"}},
      // A text column does not stop the detection: every line has three numbers.
      {"text_column.csv", "Auto-detect", "1", "Auto-detect (Comma)", {"  Rows      : 2", "  Columns   : 4"},
       {"  Col 0 (id)     (non-numeric)",
        "  Col 1 (east)   min= 512000.0000  max= 512001.0000  mean= 512000.5000",
        "  Col 2 (north)  min=6712000.0000  max=6712001.0000  mean=6712000.5000",
        "  Col 3 (depth)  min=    -46.5000  max=    -45.5000  mean=    -46.0000"}},
      // Tabs keep empty fields; trimming keeps edge tabs, so an empty first
      // field stays in column 0.
      {"tabs.tsv", "Tab", "0", "Tab", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1  min=      5.0000  max=      7.0000  mean=      6.0000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      {"leading_tab.tsv", "Tab", "0", "Tab", {"  Rows      : 3", "  Columns   : 4"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      3.0000  max=      9.0000  mean=      6.0000", "  Col 3  (non-numeric)"}},
      {"leading_tab.tsv", "Auto-detect", "0", "Auto-detect (Whitespace)", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.3333",
        "  Col 1  min=      2.0000  max=      9.0000  mean=      5.6667",
        "  Col 2  min=      3.0000  max=      3.0000  mean=      3.0000"}},
      {"tabs.tsv", "Whitespace", "0", "Whitespace", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      3.0000  max=      5.0000  mean=      4.0000",
        "  Col 2  min=      6.0000  max=      6.0000  mean=      6.0000"}},
      // CR alone ends a line; blank and comment lines are not rows.
      {"cr_only.xyz", "Whitespace", "0", "Whitespace", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      2.0000  max=      8.0000  mean=      5.0000",
        "  Col 2  min=      3.0000  max=      9.0000  mean=      6.0000"}},
      // Header lines are counted before comments and blanks are looked at.
      {"cr_only.xyz", "Whitespace", "2", "Whitespace", {"  Rows      : 1", "  Columns   : 3"},
       {"  Col 0  min=      7.0000  max=      7.0000  mean=      7.0000",
        "  Col 1  min=      8.0000  max=      8.0000  mean=      8.0000",
        "  Col 2  min=      9.0000  max=      9.0000  mean=      9.0000"}},
      // The byte-order mark is skipped, a byte outside UTF-8 is read as
      // Windows-1252, and non-ASCII blanks (no-break space, ideographic
      // space) split.
      {"invalid_utf8.xyz", "Whitespace", "0", "Whitespace", {"  Rows      : 4", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=     10.0000  mean=      5.5000",
        "  Col 1  min=      2.0000  max=     11.0000  mean=      6.5000",
        "  Col 2  min=      3.0000  max=     12.0000  mean=      7.5000"}},
      // Nor does the mark stick to the first column's name.
      {"bom_header.csv", "Auto-detect", "1", "Auto-detect (Comma)", {"  Rows      : 2", "  Columns   : 3"},
       {"  Col 0 (x)  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1 (y)  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2 (z)  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      // A text column beside numeric ones; a few text fields among numbers.
      {"text_column.xyz", "Auto-detect", "0", "Auto-detect (Whitespace)", {"  Rows      : 3", "  Columns   : 4"},
       {"  Col 0  min=      1.0000  max=      3.0000  mean=      2.0000",
        "  Col 1  min=      2.0000  max=      3.0000  mean=      2.5000",
        "  Col 2  (non-numeric)",
        "  Col 3  min=     -6.0000  max=     -4.0000  mean=     -5.0000"}},
      // Not-a-number and infinities are left out of the statistics (and
      // counted); finite numbers whose sum is beyond the double range still
      // have their mean; underscores between digits are allowed.
      {"specials.xyz", "Whitespace", "0", "Whitespace", {"  Rows      : 5", "  Columns   : 2"},
       {"  Col 0  min=     -3.0000  max=" + fixed(1e308, 4) + "  mean=" + fixed(5e307, 4),
        "  Col 1  min=     -0.5000  max=   1000.0000  mean=    250.6250"}},
      // Rows of different lengths: the widest row sets the column count.
      {"ragged.xyz", "Auto-detect", "0", "Auto-detect (Whitespace)", {"  Rows      : 3", "  Columns   : 3"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.6667",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      6.0000  max=      6.0000  mean=      6.0000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.delimiter + " / skip " + c.skip);
    const auto lines = report_lines({{"filepath", xyz_file(c.file)}, {"delimiter", c.delimiter}, {"skip_rows", c.skip}});
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 5), c.head);
    EXPECT_EQ(lines[5], std::string("  Delimiter : ") + c.delimiter_line);
    EXPECT_EQ(lines[6], std::string("  Header rows skipped: ") + (c.header_rows ? c.header_rows : c.skip));
    auto stats = section(lines, "  \u2500\u2500 Column statistics");
    ASSERT_FALSE(stats.empty());
    stats.erase(stats.begin());
    EXPECT_EQ(stats, c.stats);
  }
}

TEST(AsciiXYZReport, ColumnNamesComeFromTheLastHeaderLine) {
  struct Case {
    const char* file;
    const char* skip;
    std::vector<std::string> labels;  // the statistics lines up to "min=" or "(non-numeric)"
  };
  const std::vector<Case> cases{
      {"flagged_51.xyz", "2", {"  Col 0 (E)", "  Col 1 (N)", "  Col 2 (Z)"}},
      // A title skipped: the header line Auto-detect finds after it names them.
      {"flagged_51.xyz", "1", {"  Col 0 (E)", "  Col 1 (N)", "  Col 2 (Z)"}},
      // A data line skipped names nothing.
      {"text_column.xyz", "1", {"  Col 0", "  Col 1", "  Col 2", "  Col 3"}},
      // A commented header names the columns too.
      {"commented_header.xyz", "1", {"  Col 0 (E)", "  Col 1 (N)", "  Col 2 (Z)"}},
      // Without a header line skipped, or with more fields than columns, no names.
      {"commented_header.xyz", "0", {"  Col 0", "  Col 1", "  Col 2"}},
      {"hole.xyz", "1", {"  Col 0", "  Col 1", "  Col 2"}},
      // Long names are cut at 32 characters; widths count characters.
      {"long_names.csv", "1", {"  Col 0 (sounding_depth_below_chart_datu\u2026)", "  Col 1 (x)" + std::string(31, ' '),
                               "  Col 2 (\u00e9tiquette)" + std::string(23, ' ')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / skip " + c.skip);
    const auto lines = report_lines({{"filepath", xyz_file(c.file)}, {"skip_rows", c.skip}});
    auto stats = section(lines, "  \u2500\u2500 Column statistics");
    ASSERT_EQ(stats.size(), c.labels.size() + 1);
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      const std::string& line = stats[i + 1];
      const std::size_t end = std::min(line.find("  min="), line.find("  (non-numeric)"));
      EXPECT_EQ(line.substr(0, end), c.labels[i]);
    }
  }
}

TEST(AsciiXYZReport, PreviewShowsFieldTextsRightAlignedByCharacters) {
  const auto csv = report_lines({{"filepath", xyz_file("empty_fields.csv")}, {"delimiter", "Comma (CSV)"}, {"skip_rows", "1"}});
  EXPECT_EQ(section(csv, "  \u2500\u2500 First"),
            (std::vector<std::string>{
                "  \u2500\u2500 First 4 rows " + repeat("\u2500", 25),
                "  " + field_col("x") + "  " + field_col("y") + "  " + field_col("z"),
                "  " + field_col("1") + "  " + field_col("") + "  " + field_col("3"),
                "  " + field_col("4") + "  " + field_col(" 5 ") + "  " + field_col("6"),
                "  " + field_col("") + "  " + field_col("") + "  " + field_col(""),
                "  " + field_col("7") + "  " + field_col("8") + "  " + field_col(""),
            }));
  const auto utf8 = report_lines({{"filepath", xyz_file("invalid_utf8.xyz")}, {"preview_n", "2"}});
  EXPECT_EQ(section(utf8, "  \u2500\u2500 First"),
            (std::vector<std::string>{
                "  \u2500\u2500 First 2 rows " + repeat("\u2500", 25),
                "  " + field_col("1") + "  " + field_col("2") + "  " + field_col("3"),
                "  " + field_col("4") + "  " + field_col("5") + "  " + std::string(13, ' ') + "\u00FF",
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
    // The header's names head the rows shown.
    EXPECT_EQ(preview.size() - 1, c.shown == 0 ? 0 : c.shown + 1) << c.preview;
    if (c.shown > 0) EXPECT_EQ(preview[1], "  " + field_col("Easting") + "  " + field_col("Northing") + "  " + field_col("Depth"));
    EXPECT_EQ(lines.back(), kRule);
  }
}

// ---------------------------------------------------------------- depth outliers

TEST(AsciiXYZOutliers, FiftyListedAndTheRestCounted) {
  const auto lines = report_lines({{"filepath", xyz_file("flagged_51.xyz")}, {"skip_rows", "2"}, {"flag_depth", "true"}});
  const auto outliers = section(lines, "  \u2500\u2500 Depth outliers");
  ASSERT_EQ(outliers.size(), 1u + 1u + 50u + 1u);
  EXPECT_EQ(outliers[1], "  51 row(s) flagged:");
  EXPECT_EQ(outliers.back(), "    \u2026 and 1 more");
  // "Line N" is the line's number in the file, header, blank and comment
  // lines counted: the file's line N holds the flagged row.
  const auto file_lines = split_lines(testing::read_file(xyz_file("flagged_51.xyz")));
  for (int i = 0; i < 50; ++i) {
    const std::string depth = fixed(-(101.0 + i * 0.25), 2);
    const std::string& listed = outliers[2 + i];
    ASSERT_EQ(listed.rfind("    Line ", 0), 0u) << listed;
    const std::size_t n = std::stoul(listed.substr(9, 6));
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, file_lines.size());
    EXPECT_NE(file_lines[n - 1].find(" " + depth), std::string::npos) << "line " << n << ": " << file_lines[n - 1];
    EXPECT_EQ(listed, fmt::format("    Line {:>6}  depth = {}", n, fixed(-(101.0 + i * 0.25), 4)));
  }
  // The first rows sit after the two header lines; a comment line comes before the fourth.
  EXPECT_EQ(outliers[2].substr(0, 15), "    Line      3");
  EXPECT_EQ(outliers[5].substr(0, 15), "    Line      7");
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
      {"specials.xyz", "0", "0", {head + "0 > \u00b10.0 m) \u2500\u2500\u2500\u2500", "  4 row(s) flagged:",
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
  for (const char* unread : {"deep", "-5", "nan"}) {
    const Outcome o = analyze({{"filepath", xyz_file("survey.xyz")}, {"depth_thresh", unread}});
    EXPECT_EQ(o.errors, Errors{}) << unread;
    EXPECT_EQ(o.report.find("Depth outliers"), std::string::npos) << unread;
  }
  const Outcome ticked = analyze({{"filepath", xyz_file("survey.xyz")}, {"depth_thresh", "deep"}, {"flag_depth", "true"}});
  EXPECT_EQ(ticked.errors, Errors{"'deep' is not a valid number for Depth threshold"});
}

// ---------------------------------------------------------------- messages

TEST(AsciiXYZMessages, InputChecksInOrder) {
  const std::string survey = xyz_file("survey.xyz");
  const std::string missing = xyz_file("no_such_file.xyz");
  const std::vector<testing::RefusalCase> cases{
      {{{"filepath", "  "}, {"skip_rows", "x"}}, "Please select a file first."},
      {{{"filepath", missing}, {"skip_rows", "x"}}, "File not found:\n" + missing},
      {{{"filepath", data_path("file_analyzers/xyz")}}, "Not a regular file:\n" + data_path("file_analyzers/xyz")},
      {{{"filepath", survey}, {"skip_rows", "1.5"}, {"preview_n", "x"}}, "'1.5' is not a valid integer for Header rows to skip"},
      {{{"filepath", survey}, {"preview_n", "many"}}, "'many' is not a valid integer for Preview rows"},
      {{{"filepath", survey}, {"depth_col", ""}}, "'' is not a valid integer for Depth column index"},
      // Negative counts and indexes are refused, every entry read first.
      {{{"filepath", survey}, {"skip_rows", "-1"}, {"depth_col", "z"}}, "'z' is not a valid integer for Depth column index"},
      {{{"filepath", survey}, {"skip_rows", "-1"}, {"preview_n", "-1"}}, "Header rows to skip cannot be negative."},
      {{{"filepath", survey}, {"preview_n", "-3"}, {"depth_col", "-1"}}, "Preview rows cannot be negative."},
      {{{"filepath", survey}, {"depth_col", "-1"}, {"depth_thresh", "x"}}, "Depth column index cannot be negative."},
      // Whole numbers beyond 64 bits are too large, not invalid; in field order.
      {{{"filepath", survey}, {"skip_rows", "99999999999999999999"}, {"preview_n", "-1"}},
       "Header rows to skip is too large."},
      {{{"filepath", survey}, {"preview_n", "184467440737095516160"}, {"depth_col", "1_000_000_000_000_000_000_000"}},
       "Preview rows is too large."},
      {{{"filepath", survey}, {"depth_col", "+9223372036854775808"}}, "Depth column index is too large."},
      {{{"filepath", survey}, {"skip_rows", "-99999999999999999999"}}, "Header rows to skip cannot be negative."},
      // A threshold must be a finite number of 0 or more (read only when flagging).
      {{{"filepath", survey}, {"flag_depth", "true"}, {"depth_thresh", "-1"}},
       "Depth threshold must be a finite number of 0 or more."},
      {{{"filepath", survey}, {"flag_depth", "true"}, {"depth_thresh", "-0.001"}},
       "Depth threshold must be a finite number of 0 or more."},
      {{{"filepath", survey}, {"flag_depth", "true"}, {"depth_thresh", "nan"}},
       "Depth threshold must be a finite number of 0 or more."},
      {{{"filepath", survey}, {"flag_depth", "true"}, {"depth_thresh", "inf"}},
       "Depth threshold must be a finite number of 0 or more."},
      {{{"filepath", survey}, {"flag_depth", "true"}, {"depth_thresh", "1e999"}},
       "Depth threshold must be a finite number of 0 or more."},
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

TEST(AsciiXYZStats, ExactMeanAndNonFiniteValuesLeftOut) {
  const Rows rows{{"1e16", "nan", "1", "a"},
                  {"1", "1", "nan", "b"},
                  {"-1e16", "2", "-2", " 3 "},
                  {"", "-5"}};
  const auto stats = AsciiXYZTool::_column_stats(rows, 6);
  ASSERT_EQ(stats.size(), 6u);
  // Plain summation loses the 1 beside 1e16; the exact sum keeps it.
  expect_stats(stats[0], -1e16, 1e16, 1.0 / 3.0);
  // Not-a-number, first or later, is left out of all three.
  expect_stats(stats[1], -5.0, 2.0, -2.0 / 3.0);
  expect_stats(stats[2], -2.0, 1.0, -0.5);
  // Text fields are left out of their column.
  expect_stats(stats[3], 3.0, 3.0, 3.0);
  EXPECT_FALSE(stats[4].has_value());
  EXPECT_FALSE(stats[5].has_value());
  EXPECT_EQ(AsciiXYZTool::_column_stats(rows, 2).size(), 2u);
}

TEST(AsciiXYZStats, InfinitiesAndOverflow) {
  // Infinities, written or beyond the range, are left out; a column of
  // nothing else has no statistics; a finite sum beyond the range still
  // gives the mean.
  const auto stats =
      AsciiXYZTool::_column_stats({{"1", "inf", "1e308", "1e400"}, {"inf", "-inf", "1e308", "2"}}, 4);
  expect_stats(stats[0], 1.0, 1.0, 1.0);
  EXPECT_FALSE(stats[1].has_value());
  expect_stats(stats[2], 1e308, 1e308, 1e308);
  expect_stats(stats[3], 2.0, 2.0, 2.0);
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
    const auto fast = parse_number(t);
    const auto rule = parse_number_by_rule(t);
    ASSERT_EQ(fast.has_value(), rule.has_value()) << "'" << t << "'";
    if (fast) EXPECT_TRUE(same_double(*fast, *rule) && std::signbit(*fast) == std::signbit(*rule)) << "'" << t << "'";
  }
}

// ---------------------------------------------------------------- the registry and the runner

TEST(AsciiXYZRunner, FoundByTheRegistryAndRunHeadless) {
  const testing::FormValues values{
      {"filepath", xyz_file("survey.xyz")}, {"skip_rows", "1"}, {"flag_depth", "true"}, {"preview_n", "3"}};
  testing::expect_runner_prints("ASCII XYZ Viewer", values, analyze(values).report);
}

}  // namespace
}  // namespace corvalen
