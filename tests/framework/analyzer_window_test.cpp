// File analyzers in the window with several files: the file dialog and drops
// fill the field with a quoted list, a run shows the summary table and every
// report as the runner prints them, "Save summary…" writes the runner's CSV,
// "Export PDF…" the document, and the progress bar goes by the bytes of all
// files.
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "file_analyzer_tool.h"
#include "widgets/lever_arm_view.h"
#include "shell/app_shell.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::data_path;
using testing::lines_of;
using testing::squeezed;
using testing::pdf_lines;
using testing::read_file;
using testing::run_runner;

// Drives the application window and single tools through clicks, key presses, drag events and
// direct calls, then compares what they show or write with the command line runner's output for
// the same paths. The window tests share a fixture that fills a plugin registry, builds a shell on
// it and waits for the running job before a tool is looked at. A test queues its answers to file
// dialogs in the recorder before the click that asks for them, and afterwards reads the proposed
// names and the messages from the same recorder. The other tests use a recorder and shell of their
// own, or small probe tools in a tool fixture.
const std::string kHsx = "HSX File Analyzer";

std::string hsx(const std::string& name) { return data_path("file_analyzers/hsx/" + name); }

// Matches the whole label and returns the first hit at any depth below the panel, or null when
// there is none. The labels passed in end in the single character U+2026, so three plain dots
// would not match.
QPushButton* button(const QWidget* panel, const std::string& text) {
  for (auto* b : panel->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromStdString(text)) return b;
  }
  return nullptr;
}

// Each of `wanted` (squeezed, blank ones skipped) is found in `lines`, in order.
void expect_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  // The position only moves forward, so other lines may stand between two hits, but a repeated
  // line needs an occurrence of its own. For lines a, x, b, a the list a, b, a passes, while b, a,
  // b fails at its last entry, since nothing is left after the second a.
  std::size_t at = 0;
  for (const auto& w : wanted) {
    const std::string want = squeezed(w);
    if (want.empty()) continue;
    while (at < lines.size() && lines[at] != want) ++at;
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_LT(at, lines.size()) << "not found in order: " << want;
    ++at;
  }
}

class AnalyzerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
    shell = std::make_unique<AppShell>(registry, CORVALEN_BUILD_DIR);
    shell->resize(1100, 700);
    shell->show();
  }
  // Takes the window down while the dragged data, the registry and the recorder still exist. They
  // are members too and are destroyed only after this call.
  void TearDown() override { shell.reset(); }

  // Waits until the tool is idle before handing it out, so that checks made after a drop or after
  // open_files() see a finished run and not one under way.
  FileAnalyzerTool& analyzer() {
    EXPECT_NE(shell->active_tool(), nullptr);
    shell->active_tool()->wait_idle();
    auto* tool = dynamic_cast<FileAnalyzerTool*>(shell->active_tool());
    EXPECT_NE(tool, nullptr);
    return *tool;
  }
  FileAnalyzerTool& open(const std::string& name) {
    EXPECT_TRUE(shell->open_tool_row(name));
    return analyzer();
  }
  // Writes the files into the field of the tool shown (opened first when
  // another one shows) and presses the action button.
  FileAnalyzerTool& run(const std::string& name, const std::vector<std::string>& files) {
    // A tool already shown is not opened again, so what an earlier run left in the window stays
    // there and references to the tool held by a test keep pointing at the one in use. The test
    // with the failing file depends on this.
    const bool shown = shell->active_tool() != nullptr && shell->active_tool()->name() == name;
    FileAnalyzerTool& tool = shown ? analyzer() : open(name);
    tool.vars().at("filepath")->set(join_paths(files));
    testing::press_action(tool);
    return tool;
  }
  // Sends the two events of a drag, the enter and then the drop at the same point. sendEvent would
  // deliver the drop even after a refused enter, which a real drag does not do, so the acceptance
  // is checked in between.
  void drop(const std::vector<std::string>& files) {
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    dragged.setUrls(urls);
    // In a scroll area the viewport is the widget under the cursor, so drag events go there and
    // not to the area itself.
    QWidget* target = shell->content_area()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    QApplication::processEvents();
  }

  testing::DialogRecorder recorder;
  PluginRegistry registry;
  QMimeData dragged;  // outlives the window, as a real drag's data does
  std::unique_ptr<AppShell> shell;
};

// ---- Several paths in the field ----

TEST_F(AnalyzerWindow, TheFileDialogPicksSeveralIntoAQuotedList) {
  auto& rec = recorder.desktop();
  // Set before the tool is opened, as if an earlier session had left this folder. The key is
  // "folders/" followed by the tool's name.
  rec.settings["folders/" + kHsx] = "/data/surveys";
  FileAnalyzerTool& tool = open(kHsx);
  // Each entry answers one dialog and lists the paths picked in it. Once the queue is empty, the
  // next dialog counts as cancelled, which the last browse_file() below uses.
  rec.queued_selections = {{"/data/surveys/line 1.hsx", "/data/surveys/line 2.hsx"}};
  QPushButton* browse = button(tool.panel(), "Browse\u2026");
  ASSERT_NE(browse, nullptr);
  browse->click();
  EXPECT_EQ(tool.get("filepath"), "\"/data/surveys/line 1.hsx\" \"/data/surveys/line 2.hsx\"");
  EXPECT_EQ(tool.paths(), (std::vector<std::string>{"/data/surveys/line 1.hsx", "/data/surveys/line 2.hsx"}));
  EXPECT_TRUE(rec.queued_selections.empty());

  // One file picked (Ctrl+O) stands unquoted; the dialog started in the last folder both times.
  rec.queued_selections = {{"/mnt/usb/line 3.hsx"}};
  tool.browse_file();
  EXPECT_EQ(tool.get("filepath"), "/mnt/usb/line 3.hsx");
  // The second dialog opens before its pick is known, so it still starts in /data/surveys. Only
  // the pick itself moves the last folder to /mnt/usb.
  EXPECT_EQ(rec.open_dirs, (std::vector<std::string>{"/data/surveys", "/data/surveys"}));
  EXPECT_EQ(tool.last_folder(), "/mnt/usb");
  tool.browse_file();  // cancelled: the field keeps its text
  EXPECT_EQ(tool.get("filepath"), "/mnt/usb/line 3.hsx");
}

// A tool that reads one file: its dialog picks one.
struct OneFileTool : BaseTool {
  static constexpr const char* NAME = "One File Probe";
  using BaseTool::BaseTool;
  void build_ui() override {
    add_file_picker("filepath", "Data file");
    add_run_button("Read");
  }
  // Nothing to do here, as the test looks only at the path that lands in the field.
  void run() override {}
};

TEST(OneFileTools, PickOneFileAndOpenTheFirstOfSeveral) {
  testing::ToolFixture<OneFileTool> f;
  auto& rec = f.recorder.desktop();
  // Both kinds of dialog have an answer waiting, so asking the wrong one would show: the field
  // would be filled from this queue instead of with /data/c.txt.
  rec.queued_selections = {{"/data/a.txt", "/data/b.txt"}};
  rec.queued_picks = {"/data/c.txt"};
  f.tool->browse_file();
  EXPECT_EQ(f.tool->get("filepath"), "/data/c.txt");
  EXPECT_EQ(rec.queued_selections.size(), 1u);  // the several-files dialog was not asked
  EXPECT_TRUE(f.tool->open_files({"/data/d.txt", "/data/e.txt"}));
  EXPECT_EQ(f.tool->get("filepath"), "/data/d.txt");
  EXPECT_FALSE(f.tool->open_files({}));
}

// ---- Several files in one run ----

TEST_F(AnalyzerWindow, DroppedFilesRunTogetherAndShowTheTableThenTheRunnersReports) {
  const std::vector<std::string> files{hsx("real_header.hsx"), hsx("geodesy_eoh.hsx"), hsx("devices.hsx")};
  drop(files);
  FileAnalyzerTool& tool = analyzer();
  EXPECT_EQ(tool.name(), kHsx);
  EXPECT_EQ(tool.get("filepath"), join_paths(files));
  EXPECT_TRUE(recorder.dialogs().empty());
  ASSERT_EQ(tool.outcomes().size(), 3u);

  const auto printed = run_runner({kHsx, files[0], files[1], files[2]});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  std::string table;
  for (const auto& l : summary_table(tool.outcomes(), tool.summary_columns(tool.outcomes()))) table += l + "\n";
  std::string sections = printed.out;
  sections.pop_back();  // the window's text ends without a line feed
  // Each table line already ends in a line feed, so the extra one makes the blank line between the
  // table and the first report.
  EXPECT_EQ(tool.result_text(), table + "\n" + sections);
  // The table: a heading, its rule and one row per file in the order given.
  const auto lines = lines_of(tool.result_text());
  // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
  // The same form is used for prefixes further down.
  EXPECT_EQ(lines[0].rfind("file ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("\u2500\u2500\u2500", 0), 0u);
  // Rows start at index 2, after the heading and its rule. The blank added to the path keeps a
  // longer path that merely begins the same way from matching.
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(lines[2 + i].rfind(files[i] + " ", 0), 0u) << lines[2 + i];
}

TEST_F(AnalyzerWindow, FilesOfAnotherKindAreLeftOutAndNamed) {
  const std::string json = data_path("file_analyzers/sbg/full_config.json");
  // The odd file stands in the middle: the first file decides the tool, and the one after the odd
  // file must still be taken.
  drop({hsx("real_header.hsx"), json, hsx("devices.hsx")});
  FileAnalyzerTool& tool = analyzer();
  EXPECT_EQ(tool.name(), kHsx);
  EXPECT_EQ(tool.paths(), (std::vector<std::string>{hsx("real_header.hsx"), hsx("devices.hsx")}));
  ASSERT_EQ(recorder.dialogs().size(), 1u);
  EXPECT_FALSE(recorder.dialogs()[0].error);
  EXPECT_EQ(recorder.dialogs()[0].title, kHsx);
  EXPECT_EQ(recorder.dialogs()[0].message, "Left out, as they are not files the HSX File Analyzer opens:\n" + json);

  // The command line's way: the first file's kind opens.
  ASSERT_TRUE(shell->open_files({json, hsx("real_header.hsx"), hsx("devices.hsx")}));
  FileAnalyzerTool& sbg = analyzer();
  EXPECT_EQ(sbg.name(), "SBG INS JSON Analyzer");
  EXPECT_EQ(sbg.get("filepath"), json);
  // The recorder keeps adding up, so entry 0 is still the message from the drop and entry 1
  // belongs to this call.
  ASSERT_EQ(recorder.dialogs().size(), 2u);
  EXPECT_EQ(recorder.dialogs()[1].message, "Left out, as they are not files the SBG INS JSON Analyzer opens:\n" +
                                               hsx("real_header.hsx") + "\n" + hsx("devices.hsx"));
}

TEST(OneFileTools, TheWindowOpensTheFirstAndNamesTheRest) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(FIXTURE_DEMO_TREE);
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  // The four files cover the cases: a.txt is opened, c.hsx is of a kind the tool does not open,
  // and b.csv and d.txt would do but are too many for a tool that reads one.
  ASSERT_TRUE(shell.open_files({"/data/a.txt", "/data/b.csv", "/data/c.hsx", "/data/d.txt"}));
  ASSERT_NE(shell.active_tool(), nullptr);
  EXPECT_EQ(shell.active_tool()->name(), "Form Demo");
  EXPECT_EQ(shell.active_tool()->get("filepath"), "/data/a.txt");
  EXPECT_NE(shell.active_tool()->result_text().find("File  : /data/a.txt"), std::string::npos);
  ASSERT_EQ(recorder.dialogs().size(), 1u);
  EXPECT_EQ(recorder.dialogs()[0].title, "Form Demo");
  // One dialog carries both reasons as two paragraphs. The wrong kind comes first, although b.csv
  // was given before c.hsx, and within a paragraph the files keep their given order.
  EXPECT_EQ(recorder.dialogs()[0].message,
            "Left out, as they are not files the Form Demo opens:\n/data/c.hsx\n\n"
            "Left out, as the Form Demo opens one file at a time:\n/data/b.csv\n/data/d.txt");
  // One file: nothing to say.
  ASSERT_TRUE(shell.open_files({"/data/e.txt"}));
  EXPECT_EQ(recorder.dialogs().size(), 1u);
  EXPECT_FALSE(shell.open_files({}));
}

// ---- Save summary, Export PDF ----

TEST_F(AnalyzerWindow, SaveSummaryWritesTheRunnersCsv) {
  QTemporaryDir dir;
  // The missing file stands between two good ones, so the summary must give it a row and still go
  // on to the last file.
  const std::vector<std::string> files{hsx("real_header.hsx"), hsx("missing.hsx"), hsx("devices.hsx")};
  FileAnalyzerTool& tool = open(kHsx);
  QPushButton* save = button(tool.panel(), "Save summary\u2026");
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());  // nothing to save before a run
  run(kHsx, files);
  ASSERT_TRUE(save->isEnabled());
  auto& rec = recorder.desktop();
  const std::string path = dir.filePath("day 1.csv").toStdString();
  rec.queued_saves = {path};
  save->click();
  EXPECT_EQ(rec.save_names.at(0), "hsx_file_analyzer_summary.csv");
  const auto csv = run_runner({"--summary", "csv", kHsx, files[0], files[1], files[2]});
  EXPECT_EQ(csv.exit_code, 1);  // the missing file
  EXPECT_EQ(read_file(path), csv.out);
  // The message contains a line feed, so the CSV has to put the field in quotes and the row runs
  // over two lines of text.
  EXPECT_NE(csv.out.find("\"File not found:\n" + files[1] + "\""), std::string::npos);
  EXPECT_TRUE(recorder.dialogs().empty());

  // A folder that does not exist; the dialog proposed the folder saved to last.
  const std::string bad = dir.filePath("no/such/folder/s.csv").toStdString();
  rec.queued_saves = {bad};
  save->click();
  // The first proposal was a bare file name, as nothing had been saved yet. After a save the same
  // name is proposed inside the folder used.
  EXPECT_EQ(rec.save_names.at(1), dir.filePath("hsx_file_analyzer_summary.csv").toStdString());
  EXPECT_EQ(recorder.only().message, "Could not save the summary: No such file or directory");
  EXPECT_EQ(recorder.only().title, "HSX File Analyzer \u2013 Error");

  // Cancelled: nothing written, nothing said.
  save->click();
  // The queue of save answers is used up, which stands for a cancel. The one dialog counted is the
  // failure before it.
  EXPECT_EQ(recorder.dialogs().size(), 1u);
}

TEST_F(AnalyzerWindow, ExportPdfHoldsTheTableThenEachReportAndItsPictures) {
  QTemporaryDir dir;
  const std::vector<std::string> files{hsx("real_header.hsx"), hsx("devices.hsx")};
  FileAnalyzerTool& tool = open(kHsx);
  QPushButton* pdf_button = button(tool.panel(), "Export PDF\u2026");
  ASSERT_NE(pdf_button, nullptr);
  EXPECT_FALSE(pdf_button->isEnabled());
  run(kHsx, files);
  ASSERT_TRUE(pdf_button->isEnabled());
  auto& rec = recorder.desktop();
  const std::string pdf = dir.filePath("day.pdf").toStdString();
  rec.queued_saves = {pdf};
  pdf_button->click();
  EXPECT_EQ(rec.save_names.at(0), "hsx_file_analyzer_report.pdf");
  ASSERT_TRUE(recorder.dialogs().empty()) << recorder.dialogs()[0].message;

  // The header, the table (files named from the folder they share), then each report.
  const auto text = pdf_lines(pdf);
  // Gives the index of the first line with this prefix, or text.size() when there is none. A
  // missing heading or row therefore fails the comparison in which it is the smaller side.
  auto first_starting = [&text](const std::string& prefix) {
    const auto it = std::find_if(text.begin(), text.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return static_cast<std::size_t>(it - text.begin());
  };
  const std::size_t heading = first_starting("file size_bytes lines hsx_version survey_date");
  const std::size_t row = first_starting("real_header.hsx 2146 60 8 03/02/2024");
  const std::size_t devices_row = first_starting("devices.hsx 460 18 8");
  const std::size_t first_report = first_starting("==> " + files[0] + " <==");
  EXPECT_LT(heading, row);
  EXPECT_LT(row, devices_row);
  EXPECT_LT(devices_row, first_report);
  // The comparisons above would also hold if the first report were missing, because its index
  // would then be text.size(). This check rules that out.
  ASSERT_LT(first_report, text.size());
  std::vector<std::string> expected{kHsx, "real_header.hsx", "devices.hsx"};
  for (const auto& f : files) {
    expected.push_back("==> " + f + " <==");
    // The runner is asked for one file at a time and the heading line is put in front by hand,
    // which gives the order the document has to keep.
    for (const auto& l : lines_of(run_runner({kHsx, f}).out)) expected.push_back(l);
  }
  expect_in_order(text, expected);

  // The pictures are vectors: the page with the lever arms holds their title as text.
  EXPECT_NE(std::find_if(text.begin(), text.end(),
                         [](const std::string& l) { return l.find("Device Lever Arms") != std::string::npos; }),
            text.end());

  // One file: its name proposes the document's.
  run(kHsx, {files[0]});
  rec.queued_saves = {dir.filePath("one.pdf").toStdString()};
  pdf_button->click();
  // The proposal is the input's name without its extension plus "_report.pdf", in the folder of
  // the previous export.
  EXPECT_EQ(rec.save_names.at(1), dir.filePath("real_header_report.pdf").toStdString());
  expect_in_order(pdf_lines(dir.filePath("one.pdf").toStdString()), lines_of(read_file(hsx("real_header.report.txt"))));

  const std::string bad = dir.filePath("no/such/folder/r.pdf").toStdString();
  rec.queued_saves = {bad};
  pdf_button->click();
  EXPECT_EQ(recorder.only().message, "Could not save the PDF: No such file or directory");
}

TEST_F(AnalyzerWindow, ShortcutsExportAndSaveOnlyOnceARunShows) {
  QTemporaryDir dir;
  FileAnalyzerTool& tool = open(kHsx);
  // Qt triggers window shortcuts only in the active window. Without this wait the keys might do
  // nothing, and the check that no dialog appears before a run would pass for the wrong reason.
  QApplication::setActiveWindow(shell.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
  auto& rec = recorder.desktop();
  const QKeySequence pdf_keys(Qt::CTRL | Qt::Key_P), summary_keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
  // Nothing shown yet: no save dialog.
  QTest::keySequence(shell.get(), pdf_keys);
  QTest::keySequence(shell.get(), summary_keys);
  EXPECT_TRUE(rec.save_names.empty());

  run(kHsx, {hsx("real_header.hsx"), hsx("devices.hsx")});
  const std::string pdf = dir.filePath("k.pdf").toStdString(), csv = dir.filePath("k.csv").toStdString();
  // Answers are taken in order, so this list must follow the order of the key presses below: PDF
  // first, then CSV.
  rec.queued_saves = {pdf, csv};
  QTest::keySequence(shell.get(), pdf_keys);
  QTest::keySequence(shell.get(), summary_keys);
  EXPECT_EQ(rec.save_names.size(), 2u);
  EXPECT_EQ(read_file(pdf).rfind("%PDF-", 0), 0u);
  EXPECT_EQ(read_file(csv), run_runner({"--summary", "csv", kHsx, hsx("real_header.hsx"), hsx("devices.hsx")}).out);
  // Ctrl+S still saves the report.
  const std::string txt = dir.filePath("k.txt").toStdString();
  rec.queued_saves = {txt};
  QTest::keySequence(shell.get(), QKeySequence::Save);
  // The saved file ends in a line feed that the text in the window does not have.
  EXPECT_EQ(read_file(txt), tool.result_text() + "\n");
  EXPECT_TRUE(recorder.dialogs().empty());
}

QImage painted(const Picture& picture) {
  QImage image(picture.size.toSize(), QImage::Format_ARGB32);
  // A new QImage has undefined pixels. Without the fill, two equal pictures could differ wherever
  // paint() leaves the ground untouched.
  image.fill(Qt::white);
  QPainter p(&image);
  picture.paint(p, QRectF(QPointF(0, 0), picture.size));
  // Ends painting before the image is handed back, so that no painter is still active on it.
  p.end();
  return image;
}

TEST_F(AnalyzerWindow, TheDocumentDrawsTheShownLeverArmsAsTheUserTurnedThem) {
  // The window shows the pictures of the first file read: here the second given.
  FileAnalyzerTool& tool = run(kHsx, {hsx("missing.hsx"), hsx("real_header.hsx"), hsx("devices.hsx")});
  auto* view = tool.panel()->findChild<LeverArmView*>();
  ASSERT_NE(view, nullptr);
  view->set_view(35.0, 120.0, 2.0);
  // Both documents are made after the view was turned, so the flag alone makes the difference:
  // true follows the view in the window, false keeps the first one.
  const ReportDocument turned = tool.document(true);
  const ReportDocument first_view = tool.document(false);
  // What the files show together, the table, then each file.
  ASSERT_EQ(turned.parts.size(), 5u);
  ASSERT_GE(turned.parts[0].lines.size(), 2u);
  EXPECT_EQ(turned.parts[0].lines[1], "  CONSISTENCY ACROSS FILES");
  // Parts 2 to 4 are the files in the given order: the missing one without pictures, then the
  // shown one, then the other.
  EXPECT_TRUE(turned.parts[2].pictures.empty());
  ASSERT_FALSE(turned.parts[3].pictures.empty());
  ASSERT_FALSE(turned.parts[4].pictures.empty());
  // The shown file's lever arms follow the view; the other file's keep their first view.
  EXPECT_NE(painted(turned.parts[3].pictures[0]), painted(first_view.parts[3].pictures[0]));
  EXPECT_EQ(painted(turned.parts[4].pictures[0]), painted(first_view.parts[4].pictures[0]));
  // With the view set back, the document matches the first view again, which shows that the
  // difference came from the turn alone.
  view->set_view(LeverArmView::kElevation, LeverArmView::kAzimuth, 1.0);
  EXPECT_EQ(painted(tool.document(true).parts[3].pictures[0]), painted(first_view.parts[3].pictures[0]));
}

TEST_F(AnalyzerWindow, AFileThatFailsLeavesTheShownRunToExport) {
  QTemporaryDir dir;
  const std::string kSbg = "SBG INS JSON Analyzer";
  const std::string good = data_path("file_analyzers/sbg/ellipse_settings.json");
  const std::string bad = dir.filePath("cut short.json").toStdString();
  {
    // The inner block closes the stream, so the unfinished object is on disk before the tool reads
    // it.
    std::ofstream out(bad);
    out << "{\"a\":\n";
  }
  FileAnalyzerTool& tool = run(kSbg, {good});
  const std::string report = tool.result_text();
  ASSERT_FALSE(report.empty());
  // Later checks count from here, so they hold whatever number of notes the good file brings.
  const std::size_t before = recorder.dialogs().size();  // the first file's notes
  run(kSbg, {bad});
  ASSERT_EQ(recorder.dialogs().size(), before + 1);
  EXPECT_EQ(recorder.dialogs().back().message.rfind("Invalid JSON file:\n", 0), 0u) << recorder.dialogs().back().message;
  EXPECT_EQ(tool.result_text(), report);
  // outcomes() belongs to the latest run, failed or not, while shown_outcomes() stays with the run
  // whose report is in the window.
  EXPECT_EQ(tool.outcomes().at(0).path, bad);
  // The window still shows the first file: the exports save it, not the failure.
  ASSERT_EQ(tool.shown_outcomes().size(), 1u);
  EXPECT_EQ(tool.shown_outcomes()[0].path, good);
  EXPECT_TRUE(button(tool.panel(), "Export PDF\u2026")->isEnabled());
  const std::string csv = dir.filePath("s.csv").toStdString();
  recorder.desktop().queued_saves = {csv};
  button(tool.panel(), "Save summary\u2026")->click();
  EXPECT_EQ(read_file(csv), run_runner({"--summary", "csv", kSbg, good}).out);
  const auto doc = document_lines(tool.document(true));
  const auto shown = lines_of(report);
  // Looks for the report as one unbroken block of lines, with anything before or after it.
  EXPECT_NE(std::search(doc.begin(), doc.end(), shown.begin(), shown.end()), doc.end());
  EXPECT_EQ(recorder.dialogs().size(), before + 1);
}

// ---- Progress over all files ----

struct Gate {
  // Set by the test and polled by the running analysis, while the count goes the other way. Both
  // are atomic because the two sides run on different threads.
  std::atomic<bool> open{false};
  std::atomic<int> finished{0};
};

// Reads a file "in full" at once, except the one named `held`, which waits
// at the gate having read nothing.
struct ProbeAnalyzer : FileAnalyzerTool {
  static constexpr const char* NAME = "Probe Analyzer";
  using FileAnalyzerTool::FileAnalyzerTool;
  Gate* gate = nullptr;
  std::string held;
  void build_ui() override {
    add_file_picker("filepath", "Files");
    add_run_button("Analyze");
    add_output_area(4);
  }
  Analysis prepare(const std::vector<std::string>& paths) override {
    check_paths(paths, "Pick files.");
    // The pointer and the name are copied into the function, so it does not reach back into the
    // tool while it runs. The gate itself must outlive the run.
    return [gate = gate, held = held](const std::string& path, JobControl& job) {
      if (path == held) {
        while (!gate->open.load()) {
          job.check();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
      // Here the job covers one file, so its total is that file's bytes. They are reported before
      // the count goes up, so a test that sees finished at 1 can rely on done() including them.
      job.set_done(job.total());
      ++gate->finished;
      FileOutcome o;
      o.report = "read " + path;
      return o;
    };
  }
  void show(const FileOutcome& outcome, bool) override { set_result(outcome.report); }
};

TEST(AnalyzerProgress, TheBarGoesByTheBytesOfAllFiles) {
  // Declared before the fixture and so destroyed after it, which keeps the gate alive for as long
  // as the tool can use it.
  Gate gate;
  testing::ToolFixture<ProbeAnalyzer> f;
  f.tool->gate = &gate;
  const std::string small = data_path("file_analyzers/binary/twenty.bin");  // 20 bytes
  const std::string large = hsx("real_header.hsx");                        // 2146 bytes
  f.tool->held = large;
  f.set({{"filepath", join_paths({small, large})}});
  f.tool->action_buttons().front()->click();
  QElapsedTimer clock;
  clock.start();
  while (gate.finished.load() < 1 && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  // The loop above gives up after ten seconds, so a run that gets stuck fails here instead of
  // hanging the test.
  ASSERT_EQ(gate.finished.load(), 1);
  const JobControl* job = f.tool->running_job();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->total(), 20u + 2146u);
  EXPECT_EQ(job->done(), 20u);
  // The bar shows once the run has lasted 300 ms.
  while (clock.elapsed() < 600) QApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_NE(f.tool->progress_strip(), nullptr);
  // isHidden() tells whether the widget itself was hidden, without regard to whether its parents
  // are on screen.
  EXPECT_FALSE(ui::slot_of(f.tool->progress_strip())->isHidden());
  auto* bar = f.tool->progress_strip()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // The cast cuts the fraction off: with a maximum of 1000, for example, 20 of 2166 bytes give
  // 9.23 and the bar stands at 9.
  EXPECT_EQ(bar->value(), static_cast<int>(20.0 / 2166.0 * bar->maximum()));
  // The gate has to open before the wait, since the held file would otherwise never finish.
  gate.open = true;
  f.tool->wait_idle();
  EXPECT_EQ(gate.finished.load(), 2);
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_NE(f.report().find("==> " + large + " <==\nread " + large), std::string::npos);
}

// What the runner prints is what the tool made, byte for byte: every
// report, the several-file output and each summary form, for every file
// analyzer, also on files holding NUL bytes and lone CRs.
TEST_F(AnalyzerWindow, EveryReportAndSummaryReachesStandardOutputWhole) {
  QTemporaryDir dir;
  auto made = [&dir](const std::string& name, const std::string& bytes) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // Binary mode keeps line feeds and carriage returns as given on every platform. The unnamed
    // stream closes at the end of the statement, so the file is complete when its path is
    // returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  using namespace std::string_literals;
  // The s suffix builds the string with its full length. A plain literal would be cut at its first
  // NUL and the test would lose the bytes it is about. The keys must equal the tools' names.
  const std::map<std::string, std::vector<std::string>> files{
      {"HSX File Analyzer",
       {hsx("real_header.hsx"), made("nul.hsx", "FTP NEW 2\r\nHSX 9\0\0\r\nNAM a\0b\rDEV 0 1 \"S\0nar\"\r\nEOH\r\n"s)}},
      {"SBG INS JSON Analyzer",
       {data_path("file_analyzers/sbg/processing_export.json"),
        made("nul.json", "{\"productCode\": \"ELL\0IPSE\", \"serialNumber\": \"1\r2\"}"s)}},
      {"ASCII XYZ Viewer", {made("nul.xyz", "x y z\n1 2 3\n4 5\0 6\r7 8 9\n"s), made("b.xyz", "1,2,3\n")}},
      {"Binary File Template", {data_path("file_analyzers/binary/twenty.bin"), made("nul.bin", "a\0b\rc"s)}},
  };
  int analyzers = 0;
  for (const ToolClass* cls : registry.all_tools()) {
    const std::string name = cls->NAME();
    ASSERT_TRUE(shell->open_tool_row(name));
    if (dynamic_cast<FileAnalyzerTool*>(shell->active_tool()) == nullptr) continue;
    ++analyzers;
    // A further file analyzer in the registry fails here until it gets an entry in the map above,
    // and the count at the end has to go up with it.
    ASSERT_TRUE(files.count(name)) << "no files for " << name;
    const auto& paths = files.at(name);
    for (const auto& path : paths) {
      FileAnalyzerTool& tool = run(name, {path});
      tool.wait_idle();
      const auto r = run_runner({name, path});
      ASSERT_EQ(tool.outcomes().size(), 1u);
      if (tool.outcomes().front().report.empty()) {
        EXPECT_EQ(r.out, "") << name << " " << path;  // refused: the dialog's text goes to standard error
      } else {
        EXPECT_EQ(r.out, tool.result_text() + "\n") << name << " " << path;
      }
    }
    FileAnalyzerTool& tool = run(name, paths);
    tool.wait_idle();
    const auto& outcomes = tool.outcomes();
    ASSERT_EQ(outcomes.size(), paths.size());
    // The section across files, where the tool has one, comes first.
    std::string several;
    for (const auto& line : tool.comparison()) several += line + "\n";
    for (const auto& o : outcomes) {
      // The blank line goes in front of each section except when nothing precedes it. Files A and
      // B with reports r1 and r2 and no comparison give "==> A <==", r1, a blank line, "==> B
      // <==", r2. A refused file leaves just its heading line.
      several += (several.empty() ? "" : "\n") + ("==> " + o.path + " <==\n") + (o.report.empty() ? "" : o.report + "\n");
    }
    std::vector<std::string> args{name};
    args.insert(args.end(), paths.begin(), paths.end());
    EXPECT_EQ(run_runner(args).out, several) << name;
    const auto columns = tool.summary_columns(outcomes);
    for (const auto& [option, format] : {std::pair{"csv", SummaryFormat::Csv}, std::pair{"tsv", SummaryFormat::Tsv},
                                         std::pair{"json", SummaryFormat::Json}}) {
      // The options go before the tool's name and the paths, which stay the same as in the plain
      // run.
      std::vector<std::string> summary{"--summary", option};
      summary.insert(summary.end(), args.begin(), args.end());
      EXPECT_EQ(run_runner(summary).out, summary_text(outcomes, columns, format)) << name << " " << option;
    }
  }
  EXPECT_EQ(analyzers, 4);
}

}  // namespace
}  // namespace corvalen
