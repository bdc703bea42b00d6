// The ASCII XYZ Viewer over several files: each report under its path, the
// summary rows a surveyor checks per file (a failed file's message in its
// row), the depth map and histogram in the PDF document, and the window
// showing the first file's map above the table.
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/depth_map.h"
#include "core/paths.h"
#include "support/test_support.h"
#include "widgets/plan_view.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::lines_of;
using testing::squeezed;
using testing::pdf_lines;
using testing::run_runner;
using testing::ToolFixture;

// Checks the tool along two routes. One starts the command-line runner as a separate process
// through run_runner and compares its output, error text and exit code. The other presses the form
// inside the test through ToolFixture, then reads the outcomes, the report and the widgets. Both
// read fixture files found by xyz_file, and kColumns is the one list of summary columns they are
// held against. Where several files are given, single_report supplies the expected text by running
// each file alone, so those tests compare the runner with itself and not with a stored report.
const std::string kTool = "ASCII XYZ Viewer";

std::string xyz_file(const std::string& name) { return data_path("file_analyzers/xyz/" + name); }

// The separator goes before each cell but the first, so n cells give n - 1 separators and empty
// cells keep their place: {"a", "", "b"} with "," gives "a,,b". Nothing is quoted here; a cell
// that needs quotes in CSV must already carry them.
std::string joined(const std::vector<std::string>& cells, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i == 0 ? "" : sep) + cells[i];
  return out;
}

// The report of one file alone, as the runner prints it.
std::string single_report(const std::string& path, const std::vector<std::string>& options) {
  std::vector<std::string> args{kTool, "filepath=" + path};
  args.insert(args.end(), options.begin(), options.end());
  const auto run = run_runner(args);
  // EXPECT rather than ASSERT: gtest's fatal assertions return without a value and so compile only
  // in void functions. After a failure the caller still gets whatever was printed.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

// The value of a summary column of an outcome.
SummaryValue cell(const FileOutcome& o, const std::string& column) {
  for (const auto& c : o.summary) {
    if (c.column == column) return c.value;
  }
  // ADD_FAILURE records the failure but does not leave the function, hence the default value after
  // it.
  ADD_FAILURE() << "no column " << column;
  return {};
}

// The order matters: the CSV and TSV headers are compared with it as it stands, and "error" must
// stay last because one test drops the final entry to get the columns an outcome itself holds.
const std::vector<std::string> kColumns{"file",       "rows",       "columns",    "col_0_min", "col_0_max",
                                        "col_0_mean", "col_1_min",  "col_1_max",  "col_1_mean", "col_2_min",
                                        "col_2_max",  "col_2_mean", "flagged",    "error"};

TEST(AsciiXYZSummary, OneRowPerFileWithTheFiguresOfTheFirstThreeColumns) {
  const std::string survey = xyz_file("survey.xyz");
  const std::string plain = xyz_file("plain.csv");
  const std::string text = xyz_file("text_column.xyz");
  const std::string ragged = xyz_file("ragged.xyz");
  const std::string empty = xyz_file("empty.xyz");
  const std::string missing = xyz_file("no_such_file.xyz");
  const std::string wide = xyz_file("too_wide.xyz");
  const std::vector<std::string> files{survey, plain, text, ragged, empty, missing, wide};
  // The format must stay at index 1, since the same arguments are run again below with only that
  // element changed to "tsv".
  std::vector<std::string> args{"--summary", "csv", kTool, "skip_rows=1", "flag_depth=true"};
  args.insert(args.end(), files.begin(), files.end());
  const auto csv = run_runner(args);
  // Two of the seven files fail, the missing one and the one too wide. That is enough for exit
  // code 1, though the other five still get their figures.
  EXPECT_EQ(csv.exit_code, 1) << csv.err;

  // Comma and auto-detected whitespace alike; a text column, a short row and
  // a column missing leave empty cells; a failed file keeps its row.
  const std::string wide_message = "Line 2 has more than 1,024 columns: this does not look like a text point file.";
  // Each row has 14 cells, in the order of kColumns. Both error messages are written with their
  // CSV quotes: one holds a line break, the other the comma in "1,024". An empty file is no
  // failure: it has 0 rows, 0 columns and no error.
  const std::vector<std::vector<std::string>> rows{
      kColumns,
      {survey, "5", "3", "512000.0", "512006.0", "512003.0", "6712000.0", "6712002.0", "6712001.0", "-130.4", "-45.2",
       "-95.468", "2", ""},
      {plain, "2", "3", "1.0", "4.0", "2.5", "2.0", "5.0", "3.5", "3.0", "6.0", "4.5", "0", ""},
      {text, "2", "4", "2.0", "3.0", "2.5", "3.0", "3.0", "3.0", "", "", "", "0", ""},
      {ragged, "2", "3", "3.0", "4.0", "3.5", "5.0", "5.0", "5.0", "6.0", "6.0", "6.0", "0", ""},
      {empty, "0", "0", "", "", "", "", "", "", "", "", "", "0", ""},
      {missing, "", "", "", "", "", "", "", "", "", "", "", "", "\"File not found:\n" + missing + "\""},
      {wide, "", "", "", "", "", "", "", "", "", "", "", "", "\"" + wide_message + "\""},
  };
  std::string expected;
  // CSV lines end in CR LF, the last one too, and the whole output is compared byte for byte.
  for (const auto& r : rows) expected += joined(r, ",") + "\r\n";
  EXPECT_EQ(csv.out, expected);

  // TSV: the message's line break becomes a blank.
  args[1] = "tsv";
  const auto tsv = run_runner(args);
  EXPECT_EQ(tsv.exit_code, 1);
  const auto tsv_lines = lines_of(tsv.out);
  // Stops the test before the fixed indexes below are used. It would also catch a message whose
  // line break was kept, as that would add a line.
  ASSERT_EQ(tsv_lines.size(), rows.size());
  EXPECT_EQ(tsv_lines[0], joined(kColumns, "\t"));
  EXPECT_EQ(tsv_lines[1], joined(rows[1], "\t"));
  // A failed row has 12 empty cells between path and message, so 13 tabs: 12 from the string and
  // one at the start of the literal. The next check writes all 13 in one string.
  EXPECT_EQ(tsv_lines[6], missing + std::string(12, '\t') + "\tFile not found: " + missing);
  EXPECT_EQ(tsv_lines[7], wide + std::string(13, '\t') + wide_message);
}

TEST(AsciiXYZSummary, JsonHoldsNumbersAsNumbersAndAbsentFiguresAsNull) {
  const std::string survey = xyz_file("survey.xyz");
  const std::string text = xyz_file("text_column.xyz");
  const std::string missing = xyz_file("no_such_file.xyz");
  // Outliers not looked for: "flagged" is empty, not 0.
  const auto run = run_runner({"--summary", "json", kTool, "skip_rows=1", survey, text, missing});
  EXPECT_EQ(run.exit_code, 1);
  QJsonParseError error;
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error).array();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out;
  ASSERT_EQ(rows.size(), 3);
  const QJsonObject s = rows[0].toObject();
  std::vector<std::string> keys;
  for (const auto& k : s.keys()) keys.push_back(k.toStdString());
  std::vector<std::string> sorted = kColumns;
  std::sort(sorted.begin(), sorted.end());
  // Because the keys come back sorted, this proves which columns are present but says nothing
  // about the order they were written in.
  EXPECT_EQ(keys, sorted);  // QJsonObject sorts its keys
  EXPECT_EQ(s["file"].toString().toStdString(), survey);
  // Checked before the value, as toInteger gives its default of 0 for a JSON string and would not
  // tell text from a wrong number.
  EXPECT_TRUE(s["rows"].isDouble());
  EXPECT_EQ(s["rows"].toInteger(), 5);
  EXPECT_EQ(s["columns"].toInteger(), 3);
  // Exact comparison is intended: the number must be printed with enough digits to parse back to
  // the same double.
  EXPECT_EQ(s["col_0_mean"].toDouble(), 512003.0);
  EXPECT_EQ(s["col_2_min"].toDouble(), -130.4);
  EXPECT_EQ(s["col_2_mean"].toDouble(), -95.468);
  // isNull is false for a key that is absent (Qt calls that undefined), so this also proves the
  // column is written and not left out.
  EXPECT_TRUE(s["flagged"].isNull());
  EXPECT_TRUE(s["error"].isNull());
  const QJsonObject t = rows[1].toObject();
  EXPECT_EQ(t["col_1_max"].toDouble(), 3.0);
  for (const char* absent : {"col_2_min", "col_2_max", "col_2_mean", "flagged"}) {
    EXPECT_TRUE(t[absent].isNull()) << absent;
  }
  const QJsonObject m = rows[2].toObject();
  EXPECT_TRUE(m["rows"].isNull());
  // JSON keeps the message's line break, where TSV turns it into a blank.
  EXPECT_EQ(m["error"].toString().toStdString(), "File not found:\n" + missing);
}

TEST(AsciiXYZSummary, TheRowHoldsTheFiguresTheReportShows) {
  // Not-a-number and infinities left out: the summary takes the report's figures.
  ToolFixture<AsciiXYZTool> f;
  f.set({{"filepath", xyz_file("specials.xyz")}, {"flag_depth", "true"}, {"depth_col", "1"}, {"depth_thresh", "500"}})
      .press();
  ASSERT_TRUE(f.dialogs().empty());
  ASSERT_EQ(f.tool->outcomes().size(), 1u);
  const FileOutcome& o = f.tool->outcomes().front();
  std::vector<std::string> columns;
  for (const auto& c : o.summary) columns.push_back(c.column);
  // The outcome's own summary ends before "error"; summary_columns adds that column for the table.
  EXPECT_EQ(columns, std::vector<std::string>(kColumns.begin(), kColumns.end() - 1));
  EXPECT_EQ(f.tool->summary_columns(f.tool->outcomes()), kColumns);
  // std::get throws when the cell holds another type, so an integer or empty cell fails the test
  // instead of being converted.
  const auto real = [&](const char* column) { return std::get<double>(cell(o, column)); };
  EXPECT_EQ(real("col_0_min"), -3.0);
  // Near the top of double's range (about 1.8e308): the mean must come out finite and exact even
  // with values this large.
  EXPECT_EQ(real("col_0_mean"), 5e307);
  EXPECT_EQ(real("col_1_min"), -0.5);
  EXPECT_EQ(real("col_1_max"), 1000.0);
  // With a threshold of 500 the infinity is flagged although the maximum above, 1000, leaves it
  // out: flagging and the figures treat it differently.
  EXPECT_EQ(std::get<std::int64_t>(cell(o, "flagged")), 2);  // inf and 1_000
  EXPECT_TRUE(std::holds_alternative<std::monostate>(cell(o, "col_2_mean")));
  EXPECT_NE(f.report().find("  Col 1  min=     -0.5000  max=   1000.0000  mean=    250.6250"), std::string::npos)
      << f.report();
}

TEST(AsciiXYZSummary, TheRunnerHelpListsTheColumns) {
  const auto run = run_runner({"--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("  ASCII XYZ Viewer: file, rows, columns, col_0_min, col_0_max, col_0_mean, col_1_min, "
                         "col_1_max, col_1_mean, col_2_min, col_2_max, col_2_mean (empty for a column without "
                         "numbers), flagged (rows flagged as depth outliers; empty unless flag_depth=true), error\n"),
            std::string::npos)
      << run.out;
}

TEST(AsciiXYZFiles, EachReportUnderItsPathInTheOrderGiven) {
  const std::string hole = xyz_file("hole.xyz");
  const std::string survey = xyz_file("survey.xyz");
  const std::string missing = xyz_file("no_such_file.xyz");
  const std::vector<std::string> options{"skip_rows=1", "flag_depth=true", "preview_n=3"};
  // Bare paths and the "filepath=" form are mixed on purpose; both must add to one list and keep
  // their order.
  std::vector<std::string> args{kTool, hole, "filepath=" + missing, survey};
  args.insert(args.end(), options.begin(), options.end());
  const auto run = run_runner(args);
  EXPECT_EQ(run.exit_code, 1);
  // Read on one thread each, every report is the one of the file alone.
  EXPECT_EQ(run.out, "==> " + hole + " <==\n" + single_report(hole, options) + "\n==> " + missing + " <==\n\n==> " +
                         survey + " <==\n" + single_report(survey, options));
  EXPECT_NE(run.err.find("==> " + missing + " <==\nFile not found:\n" + missing + "\n"), std::string::npos) << run.err;
}

TEST(AsciiXYZFiles, ThePdfHoldsEveryReportLineAndTheDepthMapsAsVectorsAroundTheirCells) {
  QTemporaryDir dir;
  const std::string pdf = dir.path().toStdString() + "/survey.pdf";
  const std::string hole = xyz_file("hole.xyz");
  const std::string survey = xyz_file("survey.xyz");
  const std::string text = xyz_file("text_column.xyz");
  const std::vector<std::string> options{"skip_rows=1", "flag_depth=true"};
  std::vector<std::string> args{"--pdf", pdf, kTool, hole, text, survey};
  args.insert(args.end(), options.begin(), options.end());
  const auto run = run_runner(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");

  const std::vector<std::string> extracted = pdf_lines(pdf);

  // Every report line in order, each file's depth map after its report:
  // its title, axis titles and the histogram's count axis are text.
  std::vector<std::string> expected{kTool};
  // The flag says whether a depth map is expected. The text file has none, as its third column
  // holds no numbers.
  for (const auto& [path, pictured] : {std::pair{hole, true}, std::pair{text, false}, std::pair{survey, true}}) {
    expected.push_back("==> " + path + " <==");
    for (const auto& l : lines_of(single_report(path, options))) expected.push_back(squeezed(l));
    if (pictured) expected.push_back("Depth map \u2014 " + base_name(path));
  }
  // Matches the expected lines as an ordered subsequence: extra lines in the PDF, such as axis
  // labels, are passed over. Moving on after each match means a line expected twice must also
  // occur twice.
  std::size_t at = 0;
  for (const auto& want : expected) {
    if (want.empty()) continue;
    while (at < extracted.size() && extracted[at] != want) ++at;
    ASSERT_LT(at, extracted.size()) << "not found in order: " << want;
    ++at;
  }
  const auto has_text = [&](const std::string& part) {
    return std::any_of(extracted.begin(), extracted.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has_text("Col 0 (east)"));
  EXPECT_TRUE(has_text("Col 1 (Northing)"));  // the survey's header names its columns
  EXPECT_TRUE(has_text("count"));

  // The cells are the only images, stored without loss: the colours are the
  // data's. The hole's 384 cells are one image; the survey's few points are
  // dots, drawn as vectors.
  QProcess images;
  images.start("pdfimages", {"-list", QString::fromStdString(pdf)});
  ASSERT_TRUE(images.waitForFinished(60000)) << "pdfimages (poppler-utils) is needed";
  const auto listed = lines_of(images.readAllStandardOutput().toStdString());
  ASSERT_GE(listed.size(), 2u);
  std::size_t image_count = 0;
  // The first two lines of the pdfimages listing are its column titles and a rule, so entries
  // start at index 2.
  for (std::size_t i = 2; i < listed.size(); ++i) {
    std::istringstream in(listed[i]);
    std::string page, num, type, width, height, color, comp, bpc, enc;
    in >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    // Other kinds of entry, such as soft masks, are not counted as pictures.
    if (type != "image") continue;
    ++image_count;
    EXPECT_NE(enc, "jpeg") << listed[i];
  }
  EXPECT_EQ(image_count, 1u) << joined(listed, "\n");
}

// ---------------------------------------------------------------- the window

QImage painted(const Picture& picture) {
  QImage image(picture.size.toSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels. Filling it with the same black as the expected image lets
  // the two be compared whole, even where nothing is painted.
  image.fill(Qt::black);
  QPainter p(&image);
  picture.paint(p, QRectF(QPointF(0, 0), picture.size));
  return image;
}

TEST(AsciiXYZFiles, TheWindowShowsTheTableAndTheFirstMapWhoseViewTheDocumentFollows) {
  ToolFixture<AsciiXYZTool> f;
  const std::string text = xyz_file("text_column.xyz");
  const std::string hole = xyz_file("hole.xyz");
  const std::string empty = xyz_file("empty.xyz");
  f.set({{"filepath", join_paths({hole, text, empty})}}).press();
  EXPECT_TRUE(f.dialogs().empty());
  const auto& outcomes = f.tool->outcomes();
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(f.report(), f.tool->several_text(outcomes));
  // rfind with position 0 can match only at the start, so this is a prefix test: the text opens
  // with the table's first column title.
  EXPECT_EQ(f.report().rfind("file", 0), 0u);
  auto* view = f.tool->picture_area()->findChild<PlanView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->content().title(), "Depth map \u2014 hole.xyz");

  // The map's picture; none for a file without a map or without rows.
  EXPECT_EQ(f.tool->pictures(outcomes[1], false).size(), 0u);
  EXPECT_EQ(f.tool->pictures(outcomes[2], false).size(), 0u);
  const auto whole = f.tool->pictures(outcomes[0], false);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].size, QSizeF(PlanView::kWidth, PlanView::kHeight));
  // The document follows the view the user zoomed; without it, the whole map.
  view->resize(PlanView::kWidth, PlanView::kHeight);
  view->set_view({4.0, QPointF(1005.0, 2005.0)});
  const auto shown = f.tool->pictures(outcomes[0], true);
  ASSERT_EQ(shown.size(), 1u);
  QImage expected(shown[0].size.toSize(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::black);
  {
    // The inner block ends this painter before the image is compared.
    QPainter p(&expected);
    paint_plan(p, QRectF(QPointF(0, 0), shown[0].size), view->content(), view->view());
  }
  EXPECT_EQ(painted(shown[0]), expected);
  // Guards the check above: if the view had no effect on the picture, both would be equal and that
  // check would prove nothing.
  EXPECT_NE(painted(whole[0]), expected);

  // One file again: its report alone, and a file without a map clears it.
  f.set({{"filepath", text}}).press();
  // A single file's report opens with its ruled line, not with the table's "file" heading.
  EXPECT_EQ(f.report().rfind("\u2550", 0), 0u);
  EXPECT_EQ(f.tool->picture_area()->findChild<PlanView*>(), nullptr);
}

}  // namespace
}  // namespace corvalen
