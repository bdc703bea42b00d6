// A day's files in one run, through the runner as a user calls it: each
// report under its "==> path <==" line in the order given, the worst exit
// code, summary tables, and the PDF document holding every report line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::lines_of;
using testing::squeezed;
using testing::pdf_lines;
using testing::run_runner;

const std::string kBinary = "Binary File Template";
const std::string kSbg = "SBG INS JSON Analyzer";

std::string single_report(const std::string& tool, const std::string& path, const std::string& option = {}) {
  std::vector<std::string> args{tool, "filepath=" + path};
  if (!option.empty()) args.push_back(option);
  const auto run = run_runner(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return run.out;
}

TEST(SeveralFiles, EachReportUnderItsPathInTheOrderGivenAndTheWorstExitCode) {
  const std::string a = data_path("file_analyzers/binary/twenty.bin");
  const std::string b = data_path("file_analyzers/sbg/ellipse_settings.json");
  const std::string missing = data_path("file_analyzers/binary/missing.bin");
  // filepath= given several times, and a bare file after them (as a shell glob gives).
  const auto run = run_runner({kBinary, "filepath=" + a, "filepath=" + missing, b, "show_hex=false"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "==> " + a + " <==\n" + single_report(kBinary, a, "show_hex=false") + "\n==> " + missing +
                         " <==\n\n==> " + b + " <==\n" + single_report(kBinary, b, "show_hex=false"));
  EXPECT_NE(run.err.find("==> " + missing + " <==\nFile not found:\n" + missing + "\n"), std::string::npos)
      << run.err;

  // One file alone is the plain report, as always.
  const auto one = run_runner({kBinary, "filepath=" + a});
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_EQ(one.out.find("==>"), std::string::npos);
}

TEST(SeveralFiles, SummaryRowsHoldEachFileAndTheMessageOfOneThatFailed) {
  const std::string full = data_path("file_analyzers/sbg/processing_export.json");
  const std::string vendor = data_path("file_analyzers/sbg/ellipse_settings.json");
  const std::string missing = data_path("file_analyzers/sbg/missing.json");
  const auto csv = run_runner({"--summary", "csv", kSbg, full, missing, vendor});
  EXPECT_EQ(csv.exit_code, 1);
  EXPECT_EQ(lines_of(csv.out),
            (std::vector<std::string>{
                "file,product_code,serial_number,imu_product_code,motion_profile,lever_arms,warnings,error\r",
                full + ",ELLIPSE-D-G4A3-B1,050000000,,marineHarshSurvey,5,,\r",
                missing + ",,,,,,,\"File not found:",
                missing + "\"\r",
                vendor + ",,,,,0,No non-zero lever arms found in this file.,\r",
            }));

  const auto json = run_runner({kSbg, full, missing, "--summary", "json"});
  QJsonParseError error;
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).array();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["lever_arms"].toInteger(), 5);
  EXPECT_TRUE(rows[0].toObject()["error"].isNull());
  EXPECT_EQ(rows[1].toObject()["error"].toString().toStdString(), "File not found:\n" + missing);

  const auto tsv = run_runner({"--summary", "tsv", kBinary, full, missing});
  EXPECT_EQ(tsv.out, "file\tsize_bytes\terror\n" + full + "\t" +
                         std::to_string(testing::read_file(full).size()) + "\t\n" + missing +
                         "\t\tFile not found: " + missing + "\n");
}

TEST(SeveralFiles, ThePdfHoldsEveryReportLineInOrderAsText) {
  QTemporaryDir dir;
  const std::string pdf = dir.path().toStdString() + "/day.pdf";
  const std::string a = data_path("file_analyzers/sbg/processing_export.json");
  const std::string b = data_path("file_analyzers/sbg/ellipse_settings.json");
  const auto run = run_runner({"--pdf", pdf, kSbg, a, b});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");

  const std::vector<std::string> extracted = pdf_lines(pdf);

  std::vector<std::string> expected{kSbg, "==> " + a + " <=="};
  for (const auto& l : lines_of(single_report(kSbg, a))) expected.push_back(squeezed(l));
  expected.push_back("==> " + b + " <==");
  for (const auto& l : lines_of(single_report(kSbg, b))) expected.push_back(squeezed(l));
  std::size_t at = 0;
  for (const auto& want : expected) {
    if (want.empty()) continue;
    while (at < extracted.size() && extracted[at] != want) ++at;
    ASSERT_LT(at, extracted.size()) << "not found in order: " << want;
    ++at;
  }
  // Page numbers in the footer (the extractor may drop their blanks).
  std::vector<std::string> tight;
  for (auto l : extracted) {
    std::erase(l, ' ');
    tight.push_back(l);
  }
  EXPECT_NE(std::find(tight.begin(), tight.end(), "1/4"), tight.end());
  EXPECT_NE(std::find(tight.begin(), tight.end(), "4/4"), tight.end());
  // The summary table comes first, in panels that fit the page, each led by the file names.
  const auto line_at = [&extracted](const std::string& prefix) {
    return std::find_if(extracted.begin(), extracted.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_LT(line_at("file product_code serial_number"), line_at("processing_export.json ELLIPSE-D-G4A3-B1 050000000"));
  EXPECT_LT(line_at("file lever_arms warnings error"), line_at("ellipse_settings.json 0 No non-zero lever arms found"));
  EXPECT_LT(line_at("ellipse_settings.json 0 No non-zero lever arms found"), line_at("==> " + a + " <=="));
  EXPECT_NE(line_at("ellipse_settings.json 0 No non-zero lever arms found"), extracted.end());
}

// A file named in the tool's place: the tool a drop on the window chooses by
// the file's name ("*" takes what no other does), with the files after it.
TEST(SeveralFiles, AFileInTheToolsPlaceRunsWithTheToolThatOpensIt) {
  const std::string hsx_a = data_path("file_analyzers/hsx_day/line_0001.hsx");
  const std::string hsx_b = data_path("file_analyzers/hsx_day/line_0002.hsx");
  const std::string sbg = data_path("file_analyzers/sbg/ellipse_settings.json");
  const std::string bin = data_path("file_analyzers/binary/twenty.bin");
  struct Case {
    std::vector<std::string> options;  // before the tool
    std::vector<std::string> files;
    std::string tool;
    std::vector<std::string> values;  // after the files
  };
  const Case cases[] = {
      {{}, {hsx_a, hsx_b}, "HSX File Analyzer", {}},
      {{"--summary", "csv"}, {hsx_b, hsx_a}, "HSX File Analyzer", {"gap_threshold=5"}},
      {{}, {sbg}, kSbg, {}},
      {{}, {bin, sbg}, kBinary, {"show_hex=false"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> by_file = c.options;
    by_file.insert(by_file.end(), c.files.begin(), c.files.end());
    by_file.insert(by_file.end(), c.values.begin(), c.values.end());
    std::vector<std::string> by_name = c.options;
    by_name.push_back(c.tool);
    by_name.insert(by_name.end(), c.files.begin(), c.files.end());
    by_name.insert(by_name.end(), c.values.begin(), c.values.end());
    const auto file_run = run_runner(by_file);
    const auto name_run = run_runner(by_name);
    EXPECT_EQ(name_run.exit_code, 0) << name_run.err;
    EXPECT_FALSE(name_run.out.empty());
    EXPECT_EQ(file_run.exit_code, name_run.exit_code) << c.files.front() << "\n" << file_run.err;
    EXPECT_EQ(file_run.out, name_run.out) << c.files.front();
    EXPECT_EQ(file_run.err, name_run.err) << c.files.front();
  }
}

// --grid and --track through an analyzer that writes no file of that kind.
TEST(RunFiles, AnAnalyzerSaysItWritesNoFileOfAKindNotItsOwn) {
  QTemporaryDir dir;
  const std::string hsx = data_path("file_analyzers/hsx_day/line_0001.hsx");
  const std::string grid = dir.filePath("day.tif").toStdString();
  // The grid beside the reports: the report as ever, the refusal said, exit 1.
  const auto plain = run_runner({"HSX File Analyzer", hsx});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const auto with_grid = run_runner({"--grid", grid, "HSX File Analyzer", hsx});
  EXPECT_EQ(with_grid.exit_code, 1);
  EXPECT_EQ(with_grid.out, plain.out);
  EXPECT_EQ(with_grid.err, "The HSX File Analyzer writes no grid.\n");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(grid)));

  // A track instead of the reports: a usage mistake, nothing printed.
  const std::string xyz = dir.filePath("block.xyz").toStdString();
  std::ofstream(xyz) << "0 0 -5\n1 0 -5\n0 1 -6\n1 1 -6\n";
  const std::string track = dir.filePath("day.gpkg").toStdString();
  const auto with_track = run_runner({"--track", track, "ASCII XYZ Viewer", xyz});
  EXPECT_EQ(with_track.exit_code, 64);
  EXPECT_EQ(with_track.out, "");
  EXPECT_NE(with_track.err.find("corvalen-run: --track goes with the HSX File Analyzer; ASCII XYZ Viewer writes no "
                                "track\nusage: corvalen-run"),
            std::string::npos)
      << with_track.err;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(track)));
}

}  // namespace
}  // namespace corvalen
