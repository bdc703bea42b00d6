// The ASCII XYZ Viewer on point files in the shapes public programs write
// them: text headers (GDAL, PDAL, spreadsheets), comment headers (las2txt),
// Leica PTS point counts, RFC 4180 quoting, empty fields and the non-finite
// words of C libraries. Each gives the right figures or says what it found
// in a line under the header rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/fields.h"
#include "core/number_text.h"
#include "core/text.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::split_lines;

std::string xyz_file(const std::string& name) { return data_path("file_analyzers/xyz/" + name); }

const std::string kStatsHeading = "  \u2500\u2500 Column statistics " + repeat("\u2500", 30);

std::vector<std::string> report_lines(const testing::FormValues& values) {
  return split_lines(testing::accepted_report<AsciiXYZTool>(values));
}

// The report's lines from "Rows" to the empty line before the statistics.
std::vector<std::string> head(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 3; i < lines.size() && !lines[i].empty(); ++i) out.push_back(lines[i]);
  return out;
}

// The statistics lines under their heading.
std::vector<std::string> stats(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == kStatsHeading) {
      in = true;
    } else if (in && l.empty()) {
      break;
    } else if (in) {
      out.push_back(l);
    }
  }
  return out;
}

// The preview rows (under "First N rows").
std::vector<std::string> preview(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l.rfind("  \u2500\u2500 First ", 0) == 0) {
      in = true;
    } else if (in && l.empty()) {
      break;
    } else if (in) {
      out.push_back(l);
    }
  }
  return out;
}

std::string row(const std::vector<std::string>& fields) {
  std::string line;
  for (const auto& f : fields) line += "  " + rjust(f, 14);
  return line;
}

struct ShapeCase {
  testing::FormValues values;
  std::vector<std::string> head;   // Rows to the notices
  std::vector<std::string> stats;  // empty: not checked
};

void expect_cases(const std::vector<ShapeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::entered(c.values));
    const auto lines = report_lines(c.values);
    EXPECT_EQ(head(lines), c.head);
    if (!c.stats.empty()) EXPECT_EQ(stats(lines), c.stats);
  }
}

const std::string kEnd = "  Col 0 (Easting)   min= 512000.0000  max= 512003.0000  mean= 512001.5000";

// ---------------------------------------------------------------- header lines

TEST(AsciiXYZShapes, HeaderLinesAreFoundWithAutoDetectAndPointedOutOtherwise) {
  const std::vector<ShapeCase> cases{
      // A spreadsheet export: text header, commas, CR LF.
      {{{"filepath", xyz_file("text_header.csv")}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Auto-detect (Comma)", "  Header rows skipped: 1 (detected)"},
       {kEnd, "  Col 1 (Northing)  min=6120000.0000  max=6120001.0000  mean=6120000.5000",
        "  Col 2 (Depth)     min=    -14.0000  max=    -12.5000  mean=    -13.2500"}},
      // PDAL: quoted dimension names.
      {{{"filepath", xyz_file("pdal_quoted_header.csv")}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Auto-detect (Comma)", "  Header rows skipped: 1 (detected)"},
       {"  Col 0 (X)  min= 512000.1200  max= 512002.6200  mean= 512001.3700",
        "  Col 1 (Y)  min=6120000.2500  max=6120000.7500  mean=6120000.5000",
        "  Col 2 (Z)  min=    -14.0000  max=    -12.5000  mean=    -13.2500"}},
      // GDAL's ADD_HEADER_LINE with blanks.
      {{{"filepath", xyz_file("gdal_header.xyz")}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)",
        "  Header rows skipped: 1 (detected)"},
       {"  Col 0 (X)  min= 512000.5000  max= 512002.5000  mean= 512001.5000",
        "  Col 1 (Y)  min=6120000.5000  max=6120000.5000  mean=6120000.5000",
        "  Col 2 (Z)  min=    -14.0000  max=    -12.3700  mean=    -13.1633"}},
      {{{"filepath", xyz_file("semicolon_header.csv")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Semicolon)",
        "  Header rows skipped: 1 (detected)"},
       {"  Col 0 (E)  min= 512000.5000  max= 512001.5000  mean= 512001.0000",
        "  Col 1 (N)  min=6120000.2500  max=6120000.7500  mean=6120000.5000",
        "  Col 2 (Z)  min=    -13.5000  max=    -12.5000  mean=    -13.0000"}},
      // A title and the names: in the tab layout neither holds a number.
      {{{"filepath", xyz_file("two_headers.tsv")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Tab)", "  Header rows skipped: 2 (detected)"},
       {"  Col 0 (Easting)   min= 512000.0000  max= 512001.0000  mean= 512000.5000",
        "  Col 1 (Northing)  min=6120000.0000  max=6120001.0000  mean=6120000.5000",
        "  Col 2 (Depth)     min=    -13.5000  max=    -12.5000  mean=    -13.0000"}},
      // The user's skipped lines first, then the ones found.
      {{{"filepath", xyz_file("two_headers.tsv")}, {"skip_rows", "1"}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Tab)", "  Header rows skipped: 2 (1 detected)"},
       {}},
      // A chosen delimiter keeps the user's count and says what it saw.
      {{{"filepath", xyz_file("text_header.csv")}, {"delimiter", "Comma (CSV)"}},
       {"  Rows      : 4", "  Columns   : 3", "  Delimiter : Comma (CSV)", "  Header rows skipped: 0",
        "  Line 1 is not numeric: is it a header? Set Header rows to skip to 1."},
       {}},
      {{{"filepath", xyz_file("two_headers.tsv")}, {"delimiter", "Tab"}},
       {"  Rows      : 4", "  Columns   : 3", "  Delimiter : Tab", "  Header rows skipped: 0",
        "  Lines 1 to 2 are not numeric: are they headers? Set Header rows to skip to 2."},
       {}},
      {{{"filepath", xyz_file("two_headers.tsv")}, {"delimiter", "Tab"}, {"skip_rows", "1"}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Tab", "  Header rows skipped: 1",
        "  Line 2 is not numeric: is it a header? Set Header rows to skip to 2."},
       {}},
      {{{"filepath", xyz_file("text_header.csv")}, {"delimiter", "Comma (CSV)"}, {"skip_rows", "1"}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Comma (CSV)", "  Header rows skipped: 1"},
       {kEnd, "  Col 1 (Northing)  min=6120000.0000  max=6120001.0000  mean=6120000.5000",
        "  Col 2 (Depth)     min=    -14.0000  max=    -12.5000  mean=    -13.2500"}},
  };
  expect_cases(cases);
  // Leading lines of text with no number after them are rows, not headers.
  const auto all_text = report_lines({{"filepath", xyz_file("all_text.xyz")}});
  EXPECT_EQ(head(all_text), (std::vector<std::string>{"  Rows      : 2", "  Columns   : 3",
                                                       "  Delimiter : Auto-detect (Whitespace)",
                                                       "  Header rows skipped: 0"}));
  // The detected header names the preview's columns.
  const auto detected = report_lines({{"filepath", xyz_file("text_header.csv")}, {"preview_n", "1"}});
  EXPECT_EQ(preview(detected), (std::vector<std::string>{row({"Easting", "Northing", "Depth"}),
                                                        row({"512000.00", "6120000.00", "-12.50"})}));
}

// ---------------------------------------------------------------- comments

TEST(AsciiXYZShapes, CommentLinesAreSkippedAnywhereAndCounted) {
  const std::vector<std::string> stats_las{"  Col 0  min= 512000.1200  max= 512001.3700  mean= 512000.7450",
                                           "  Col 1  min=6120000.2500  max=6120000.5000  mean=6120000.3750",
                                           "  Col 2  min=    -13.2500  max=    -12.5000  mean=    -12.8750"};
  const std::vector<ShapeCase> cases{
      // las2txt -header percent: the LAS header as "%" lines, numbers among them.
      {{{"filepath", xyz_file("las2txt_percent.xyz")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0",
        "  Comment lines: 4"},
       stats_las},
      // Every kind anywhere, indented too; all are counted.
      {{{"filepath", xyz_file("mixed_comments.xyz")}, {"delimiter", "Whitespace"}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Whitespace", "  Header rows skipped: 0",
        "  Comment lines: 4"},
       {"  Col 0  min= 512000.0000  max= 512002.0000  mean= 512001.0000",
        "  Col 1  min=6120000.0000  max=6120002.0000  mean=6120001.0000",
        "  Col 2  min=    -14.5000  max=    -12.5000  mean=    -13.5000"}},
      // Comments within the skipped header rows are header rows.
      {{{"filepath", xyz_file("las2txt_percent.xyz")}, {"skip_rows", "2"}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 2",
        "  Comment lines: 2"},
       stats_las},
      // "#" comments were always skipped: their reports stay as they were.
      {{{"filepath", xyz_file("las2txt_pound.xyz")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0"},
       stats_las},
  };
  expect_cases(cases);
  // Read in parallel parts the count is the same.
  xyz::ScanOptions o;
  o.auto_detect = true;
  o.threads = 3;
  o.min_part_bytes = 1;
  xyz::PointFileSummary s;
  ASSERT_FALSE(xyz::scan_point_file(xyz_file("mixed_comments.xyz"), o, s).has_value());
  EXPECT_EQ(s.comment_lines, 4u);
  EXPECT_TRUE(s.other_comments);
  EXPECT_EQ(s.row_count, 3u);
}

// ---------------------------------------------------------------- Leica PTS

TEST(AsciiXYZShapes, APointCountOnLineOneIsNoRow) {
  const std::vector<ShapeCase> cases{
      {{{"filepath", xyz_file("leica.pts")}},
       {"  Rows      : 4", "  Columns   : 7", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0",
        "  Point count on line 1 (Leica PTS): 4"},
       {"  Col 0  min= 512000.1200  max= 512003.8700  mean= 512001.9950",
        "  Col 1  min=6120000.2500  max=6120001.0000  mean=6120000.6250",
        "  Col 2  min=    -14.7500  max=    -12.5000  mean=    -13.6250",
        "  Col 3  min=     17.0000  max=     21.0000  mean=     18.7500",
        "  Col 4  min=    120.0000  max=    123.0000  mean=    121.5000",
        "  Col 5  min=    130.0000  max=    133.0000  mean=    131.5000",
        "  Col 6  min=    140.0000  max=    143.0000  mean=    141.5000"}},
      {{{"filepath", xyz_file("leica_short.pts")}, {"delimiter", "Whitespace"}},
       {"  Rows      : 3", "  Columns   : 4", "  Delimiter : Whitespace", "  Header rows skipped: 0",
        "  Point count on line 1 (Leica PTS): 6, but 3 rows were read."},
       {"  Col 0  min= 512000.1200  max= 512002.6200  mean= 512001.3700",
        "  Col 1  min=6120000.2500  max=6120000.7500  mean=6120000.5000",
        "  Col 2  min=    -14.0000  max=    -12.5000  mean=    -13.2500",
        "  Col 3  min=     17.0000  max=     21.0000  mean=     19.0000"}},
      // A column of single numbers: the first is a row like the others.
      {{{"filepath", xyz_file("single_column.xyz")}},
       {"  Rows      : 3", "  Columns   : 1", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0"},
       {"  Col 0  min=      3.0000  max=      5.0000  mean=      4.0000"}},
      // Only line 1 of the file: a single number after a skipped line is a row.
      {{{"filepath", xyz_file("ragged.xyz")}, {"skip_rows", "1"}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 1"},
       {"  Col 0  min=      3.0000  max=      4.0000  mean=      3.5000",
        "  Col 1  min=      5.0000  max=      5.0000  mean=      5.0000",
        "  Col 2  min=      6.0000  max=      6.0000  mean=      6.0000"}},
  };
  expect_cases(cases);
  // The outliers' line numbers still count the file's lines.
  const auto lines = report_lines({{"filepath", xyz_file("leica.pts")}, {"flag_depth", "true"}, {"depth_thresh", "14.5"}});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "    Line      5  depth = -14.7500"), lines.end());
}

// ---------------------------------------------------------------- quoting

TEST(AsciiXYZShapes, QuotedFieldsAreReadAsRfc4180Says) {
  const std::vector<ShapeCase> cases{
      {{{"filepath", xyz_file("quoted_numbers.csv")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Comma)", "  Header rows skipped: 1 (detected)"},
       {"  Col 0 (Easting)   min= 512000.0000  max= 512001.5000  mean= 512000.7500",
        "  Col 1 (Northing)  min=6120000.0000  max=6120000.5000  mean=6120000.2500",
        "  Col 2 (Depth)     min=    -13.2500  max=    -12.5000  mean=    -12.8750"}},
      // A quoted comma stays in its field; an empty quoted name is missing.
      {{{"filepath", xyz_file("quoted_text.csv")}},
       {"  Rows      : 3", "  Columns   : 4", "  Delimiter : Auto-detect (Comma)", "  Header rows skipped: 1 (detected)",
        "  Missing values: 1 in col 0"},
       {"  Col 0 (Name)      (non-numeric)",
        "  Col 1 (Easting)   min= 512000.0000  max= 512020.0000  mean= 512010.0000",
        "  Col 2 (Northing)  min=6120000.0000  max=6120020.0000  mean=6120010.0000",
        "  Col 3 (Depth)     min=    -21.5000  max=     -8.2500  mean=    -12.9167"}},
      {{{"filepath", xyz_file("quoted_text.csv")}, {"delimiter", "Comma (CSV)"}, {"skip_rows", "1"}},
       {"  Rows      : 3", "  Columns   : 4", "  Delimiter : Comma (CSV)", "  Header rows skipped: 1",
        "  Missing values: 1 in col 0"},
       {}},
  };
  expect_cases(cases);
  // The preview shows the texts unquoted, a doubled quote as one.
  const auto lines = report_lines({{"filepath", xyz_file("quoted_text.csv")}});
  EXPECT_EQ(preview(lines), (std::vector<std::string>{row({"Name", "Easting", "Northing", "Depth"}),
                                                     row({"Wreck, north side", "512000.00", "6120000.00", "-21.50"}),
                                                     row({"Buoy \"A\"", "512010.00", "6120010.00", "-8.25"}),
                                                     row({"", "512020.00", "6120020.00", "-9.00"})}));
  // The whole-file reading splits alike.
  const auto [rows, error] = AsciiXYZTool::_read_file(xyz_file("quoted_text.csv"), ',', 1);
  ASSERT_FALSE(error.has_value());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (xyz::Row{"Buoy \"A\"", "512010.00", "6120010.00", "-8.25"}));
}

// ---------------------------------------------------------------- missing values

TEST(AsciiXYZShapes, EmptyFieldsAreMissingValuesCountedPerColumn) {
  const std::vector<ShapeCase> cases{
      {{{"filepath", xyz_file("missing_values.csv")}},
       {"  Rows      : 4", "  Columns   : 3", "  Delimiter : Auto-detect (Comma)", "  Header rows skipped: 1 (detected)",
        "  Missing values: 1 in col 0, 1 in col 1, 1 in col 2"},
       {"  Col 0 (Easting)   min= 512000.0000  max= 512003.0000  mean= 512001.5000",
        "  Col 1 (Northing)  min=6120000.0000  max=6120001.5000  mean=6120000.5000",
        "  Col 2 (Depth)     min=    -14.5000  max=    -12.5000  mean=    -13.5000"}},
      // Tabs: an empty field at the edge is missing too; a column of
      // nothing but empty fields has no numbers.
      {{{"filepath", xyz_file("leading_tab.tsv")}, {"delimiter", "Tab"}},
       {"  Rows      : 3", "  Columns   : 4", "  Delimiter : Tab", "  Header rows skipped: 0",
        "  Missing values: 1 in col 0, 1 in col 1, 1 in col 3"},
       {"  Col 0  min=      1.0000  max=      7.0000  mean=      4.0000",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      3.0000  max=      9.0000  mean=      6.0000", "  Col 3  (non-numeric)"}},
  };
  expect_cases(cases);
  // In parallel parts, on the fast reading of plain lines too (no preview).
  for (const unsigned threads : {1u, 2u}) {
    xyz::ScanOptions o;
    o.sep = ',';
    o.skip = 1;
    o.preview = 0;
    o.threads = threads;
    o.min_part_bytes = 1;
    xyz::PointFileSummary s;
    ASSERT_FALSE(xyz::scan_point_file(xyz_file("missing_values.csv"), o, s).has_value());
    EXPECT_EQ(s.missing, (std::vector<std::uint64_t>{1, 1, 1})) << threads;
    ASSERT_TRUE(s.stats[2]);
    EXPECT_EQ(s.stats[2]->mean, -13.5) << threads;
  }
}

// ---------------------------------------------------------------- non-finite values

TEST(AsciiXYZShapes, NonFiniteValuesAreCountedAndLeftOutOfTheStatistics) {
  const std::vector<ShapeCase> cases{
      // nan, -nan(ind), -1.#IND, NaN, -nan: GDAL on Linux and Windows.
      {{{"filepath", xyz_file("non_finite.xyz")}},
       {"  Rows      : 7", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0",
        "  Non-finite values left out: 1 in col 1, 5 in col 2"},
       {"  Col 0  min= 512000.5000  max= 512006.5000  mean= 512003.5000",
        "  Col 1  min=6120000.5000  max=6120002.5000  mean=6120001.5000",
        "  Col 2  min=    -13.7500  max=    -12.2500  mean=    -13.0000"}},
      {{{"filepath", xyz_file("no_finite_column.xyz")}},
       {"  Rows      : 3", "  Columns   : 2", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0",
        "  Non-finite values left out: 3 in col 1"},
       {"  Col 0  min=      1.0000  max=      3.0000  mean=      2.0000", "  Col 1  (no finite values)"}},
  };
  expect_cases(cases);
  // The words C libraries print, and text that only looks like them.
  struct Word {
    const char* text;
    int kind;  // 0: text, 1: not-a-number, 2: +inf, 3: -inf
  };
  for (const Word& w : std::vector<Word>{{"-nan(ind)", 1}, {"nan(snan)", 1}, {"NAN(0x7ff8)", 1}, {"-1.#IND", 1},
                                         {"1.#QNAN", 1}, {"-1.#IND00", 1}, {"1.#INF", 2}, {"-1.#INF00", 3},
                                         {"1.#SNAN", 1}, {"nan(", 0}, {"nan(a b)", 0}, {"1.#", 0}, {"#IND", 0},
                                         {"1.#INFX", 0}, {"1.#IND0x", 0}, {"-nan", 1}, {"NaN", 1}}) {
    SCOPED_TRACE(w.text);
    const auto v = xyz::field_number(w.text, false);
    ASSERT_EQ(v.has_value(), w.kind != 0);
    if (w.kind == 1) EXPECT_TRUE(std::isnan(*v));
    if (w.kind == 2) EXPECT_EQ(*v, std::numeric_limits<double>::infinity());
    if (w.kind == 3) EXPECT_EQ(*v, -std::numeric_limits<double>::infinity());
  }
  // Flagging is unchanged: an infinity exceeds the threshold, not-a-number does not.
  const auto lines = report_lines({{"filepath", xyz_file("no_finite_column.xyz")}, {"depth_col", "1"},
                                   {"flag_depth", "true"}});
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  1 row(s) flagged:"), lines.end());
}

// ---------------------------------------------------------------- delimiter ties

TEST(AsciiXYZShapes, OnATieTheEarlierDelimiterInTheListWins) {
  // A plain tab file splits alike at tabs and at white space: Tab comes first.
  const std::vector<ShapeCase> cases{
      {{{"filepath", xyz_file("plain_tabs.tsv")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Tab)", "  Header rows skipped: 0"},
       {"  Col 0  min=      1.0000  max=      4.0000  mean=      2.5000",
        "  Col 1  min=      2.0000  max=      5.0000  mean=      3.5000",
        "  Col 2  min=      3.0000  max=      6.0000  mean=      4.5000"}},
      {{{"filepath", xyz_file("two_headers.tsv")}, {"skip_rows", "2"}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Tab)", "  Header rows skipped: 2"},
       {}},
      // Blank-separated numbers: white space, the last in the list.
      {{{"filepath", xyz_file("ragged.xyz")}, {"skip_rows", "2"}},
       {"  Rows      : 1", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 2"},
       {}},
  };
  expect_cases(cases);
}

// ---------------------------------------------------------------- encodings

TEST(AsciiXYZShapes, TextIsDecodedWhateverItsEncodingAndTheRepairsAreNoted) {
  const std::vector<ShapeCase> cases{
      // A spreadsheet's "Unicode Text": UTF-16 LE with a mark, tabs, CR LF.
      {{{"filepath", xyz_file("unicode_text_utf16le.txt")}},
       {"  Rows      : 3", "  Columns   : 3", "  Delimiter : Auto-detect (Tab)", "  Header rows skipped: 1 (detected)"},
       {kEnd, "  Col 1 (Northing)  min=6120000.0000  max=6120001.0000  mean=6120000.5000",
        "  Col 2 (Depth)     min=    -14.0000  max=    -12.5000  mean=    -13.2500"}},
      {{{"filepath", xyz_file("utf16be.xyz")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0"},
       {"  Col 0  min= 512000.0000  max= 512001.5000  mean= 512000.7500",
        "  Col 1  min=6120000.0000  max=6120000.5000  mean=6120000.2500",
        "  Col 2  min=    -13.2500  max=    -12.5000  mean=    -12.8750"}},
      // A Latin-1 header: its accents come through and the report says how.
      {{{"filepath", xyz_file("latin1_header.csv")}},
       {"  Rows      : 2", "  Columns   : 3", "  Delimiter : Auto-detect (Semicolon)",
        "  Header rows skipped: 1 (detected)", "  Text decoded as Windows-1252"},
       {"  Col 0 (Abscisse)        min= 512000.5000  max= 512001.5000  mean= 512001.0000",
        "  Col 1 (Ordonn\u00e9e)        min=6120000.2500  max=6120000.7500  mean=6120000.5000",
        "  Col 2 (Profondeur (m))  min=    -13.5000  max=    -12.5000  mean=    -13.0000"}},
      // A run of NULs (power lost while writing): dropped, counted, placed.
      {{{"filepath", xyz_file("nul_run.xyz")}},
       {"  Rows      : 6", "  Columns   : 3", "  Delimiter : Auto-detect (Whitespace)", "  Header rows skipped: 0",
        "  20 NUL bytes skipped from line 5"},
       {"  Col 0  min= 512000.0000  max= 512005.0000  mean= 512002.5000",
        "  Col 1  min=6120000.0000  max=6120005.0000  mean=6120002.5000",
        "  Col 2  min=    -17.5000  max=    -12.5000  mean=    -15.0000"}},
  };
  expect_cases(cases);
  const auto latin1 = report_lines({{"filepath", xyz_file("latin1_header.csv")}, {"preview_n", "1"}});
  EXPECT_EQ(preview(latin1), (std::vector<std::string>{row({"Abscisse", "Ordonn\u00e9e", "Profondeur (m)"}),
                                                      row({"512000,50", "6120000,25", "-12,5"})}));

  // Read in parts, the first NUL's line is the file's; a UTF-16 file is one part.
  for (const char* name : {"nul_run.xyz", "unicode_text_utf16le.txt"}) {
    SCOPED_TRACE(name);
    xyz::ScanOptions o;
    o.auto_detect = true;
    o.flag_depth = true;
    o.threshold = 13.0;
    xyz::PointFileSummary serial;
    ASSERT_FALSE(xyz::scan_point_file(xyz_file(name), o, serial).has_value());
    for (const unsigned threads : {2u, 3u}) {
      xyz::ScanOptions p = o;
      p.threads = threads;
      p.min_part_bytes = 1;
      xyz::PointFileSummary parallel;
      ASSERT_FALSE(xyz::scan_point_file(xyz_file(name), p, parallel).has_value());
      EXPECT_EQ(xyz::format_report("f", "Auto-detect", o, parallel), xyz::format_report("f", "Auto-detect", o, serial));
    }
  }
  // Nothing left but NULs: the one-line report says where they were.
  EXPECT_EQ(testing::accepted_report<AsciiXYZTool>({{"filepath", xyz_file("only_nuls.xyz")}}),
            "File is empty or no data rows found after skipping headers.\n  12 NUL bytes skipped from line 1");
}

}  // namespace
}  // namespace corvalen
