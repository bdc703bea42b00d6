// The window used the desktop way: files opened by drop or on the command
// line in the tool whose patterns match, settings kept between runs, the
// keyboard (Enter, Ctrl+O, Ctrl+S), Save report, the report's menu, the
// wheel, tooltips, and the editor message when no opener is installed.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "file_analyzer_tool.h"
#include "shell/app_shell.h"
#include "shell/startup.h"
#include "support/test_support.h"
#include "widgets/lever_arm_view.h"

namespace corvalen {
namespace {

using testing::ToolFixture;

// ---- Choosing the tool by the file's name ----

template <const char* Name, const char* Opens>
struct OpensTool : BaseTool {
  static constexpr const char* NAME = Name;
  static constexpr const char* CATEGORY = "Files";
  static constexpr const char* OPENS = Opens;
  using BaseTool::BaseTool;
  void build_ui() override {}
};
constexpr char kAnything[] = "Anything", kAll[] = "*";
constexpr char kPoints[] = "Points", kPointPatterns[] = "*.xyz *.csv *.txt *.pts";
constexpr char kSurvey[] = "Survey", kSurveyPatterns[] = "*.hsx";
constexpr char kStar[] = "Star Dot Star", kStarDotStar[] = "*.*";
constexpr char kNothing[] = "Calculator", kNone[] = "";

TEST(ToolForFile, SpecificPatternsBeforeTheCatchAllIgnoringCase) {
  const ToolClass anything = tool_class<OpensTool<kAnything, kAll>>("A");
  const ToolClass points = tool_class<OpensTool<kPoints, kPointPatterns>>("P");
  const ToolClass survey = tool_class<OpensTool<kSurvey, kSurveyPatterns>>("S");
  const ToolClass calculator = tool_class<OpensTool<kNothing, kNone>>("C");
  // The catch-all comes first in the list and still loses to a specific match.
  const std::vector<const ToolClass*> tools{&anything, &calculator, &points, &survey};
  const struct {
    const char* path;
    const ToolClass* expected;
  } cases[] = {
      {"/data/line_0001.hsx", &survey},  {"/data/LINE_0001.HSX", &survey},  {"C:/x/soundings.xyz", &points},
      {"notes.TXT", &points},            {"grid.pts", &points},             {"cloud.csv", &points},
      {"/data/config.json", &anything},  {"/data/no_suffix", &anything},    {"/data/archive.hsx.gz", &anything},
      {"/data.hsx/readme", &anything},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_for_file(tools, c.path), c.expected) << c.path;

  // "*.*" is a catch-all too; without one, an unmatched file opens nowhere.
  const ToolClass star = tool_class<OpensTool<kStar, kStarDotStar>>("D");
  EXPECT_EQ(tool_for_file({&points, &star}, "x.bin"), &star);
  EXPECT_EQ(tool_for_file({&points, &survey, &calculator}, "x.bin"), nullptr);
}

TEST(ToolForFile, TheAnalyzersDeclareWhatTheyOpen) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
  const auto tools = registry.all_tools();
  const std::pair<const char*, const char*> cases[] = {
      {"a.hsx", "HSX File Analyzer"},   {"a.json", "SBG INS JSON Analyzer"}, {"a.xyz", "ASCII XYZ Viewer"},
      {"a.csv", "ASCII XYZ Viewer"},    {"a.txt", "ASCII XYZ Viewer"},      {"a.pts", "ASCII XYZ Viewer"},
      {"a.bin", "Binary File Template"}, {"README", "Binary File Template"},
  };
  for (const auto& [file, tool] : cases) {
    const ToolClass* cls = tool_for_file(tools, file);
    ASSERT_NE(cls, nullptr) << file;
    EXPECT_EQ(cls->NAME(), tool) << file;
  }
}

// ---- Opening files in the window ----

class RealShell : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
    shell = std::make_unique<AppShell>(registry, CORVALEN_BUILD_DIR);
    shell->resize(1100, 700);
    shell->show();
  }
  void TearDown() override { shell.reset(); }
  BaseTool& active() {
    EXPECT_NE(shell->active_tool(), nullptr);
    shell->active_tool()->wait_idle();
    return *shell->active_tool();
  }

  testing::DialogRecorder recorder;
  PluginRegistry registry;
  // What is dragged outlives the window, as a real drag's data does.
  QMimeData dragged, text;
  std::unique_ptr<AppShell> shell;
};

TEST_F(RealShell, OpenFileFillsThePathAndRunsTheTool) {
  const std::string hsx = testing::data_path("file_analyzers/hsx/real_header.hsx");
  ASSERT_TRUE(shell->open_file(hsx));
  EXPECT_EQ(active().name(), "HSX File Analyzer");
  EXPECT_EQ(active().get("filepath"), hsx);
  EXPECT_EQ(active().result_text(), testing::read_file(testing::data_path("file_analyzers/hsx/real_header.report.txt")));
  EXPECT_TRUE(recorder.dialogs().empty());
  // Its sidebar row is the selected one.
  EXPECT_EQ(shell->sidebar_rows().at("HSX File Analyzer").first->palette().color(QPalette::Window), QColor("#1a6fa8"));

  const std::string xyz = testing::data_path("file_analyzers/xyz/survey.xyz");
  ASSERT_TRUE(shell->open_file(xyz));
  EXPECT_EQ(active().name(), "ASCII XYZ Viewer");
  EXPECT_EQ(active().get("filepath"), xyz);
  EXPECT_FALSE(active().result_text().empty());

  const std::string bin = testing::data_path("file_analyzers/binary/short.bin");
  ASSERT_TRUE(shell->open_file(bin));
  EXPECT_EQ(active().name(), "Binary File Template");
  EXPECT_NE(active().result_text().find("short.bin"), std::string::npos);
}

TEST_F(RealShell, AMissingFileOpensItsToolAndSaysSo) {
  ASSERT_TRUE(shell->open_file("/nonexistent/line.json"));
  EXPECT_EQ(active().name(), "SBG INS JSON Analyzer");
  ASSERT_EQ(recorder.dialogs().size(), 1u);
  EXPECT_EQ(recorder.dialogs()[0].message, "File not found:\n/nonexistent/line.json");
}

void drop_on(QWidget* target, QMimeData* data, const QList<QUrl>& urls) {
  data->setUrls(urls);
  data->setText(urls.isEmpty() ? QString() : urls.front().toString());
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  QApplication::processEvents();
}

TEST_F(RealShell, DroppedFilesOpenTheFirstWhereverTheyLand) {
  ASSERT_TRUE(shell->open_tool_row("Range & Bearing"));
  // Dropped on an entry of the open calculator: the entry does not take the
  // file's address as text; the file opens in its own tool.
  auto* entry = qobject_cast<QLineEdit*>(active().widgets().at("lat_a"));
  ASSERT_NE(entry, nullptr);
  const std::string json = testing::data_path("file_analyzers/sbg/full_config.json");
  const std::string hsx = testing::data_path("file_analyzers/hsx/real_header.hsx");
  drop_on(entry, &dragged, {QUrl::fromLocalFile(QString::fromStdString(json)), QUrl::fromLocalFile(QString::fromStdString(hsx))});
  EXPECT_EQ(active().name(), "SBG INS JSON Analyzer");
  EXPECT_EQ(active().get("filepath"), json);
  std::string expected = testing::read_file(testing::data_path("file_analyzers/sbg/full_config.report.txt"));
  expected.pop_back();  // the file ends its last line
  EXPECT_EQ(active().result_text(), expected);

  // Text dropped on an entry is the entry's business.
  ASSERT_TRUE(shell->open_tool_row("Range & Bearing"));
  auto* lat = qobject_cast<QLineEdit*>(active().widgets().at("lat_a"));
  text.setText(QStringLiteral("12.5"));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lat, &enter);
  EXPECT_EQ(active().name(), "Range & Bearing");
  EXPECT_TRUE(enter.isAccepted());
}

TEST(CommandLine, EveryFileInOrderMadeAbsolute) {
  EXPECT_TRUE(command_line_files({}).empty());
  EXPECT_EQ(command_line_files({"/data/b.hsx", "/data/a.hsx"}), (std::vector<std::string>{"/data/b.hsx", "/data/a.hsx"}));
  EXPECT_EQ(command_line_files({"line 1.hsx", "", "/x.json"}),
            (std::vector<std::string>{QDir::current().absoluteFilePath("line 1.hsx").toStdString(), "/x.json"}));
}

// ---- Settings between runs ----

TEST(Settings, WindowPlaceAndLastToolComeBack) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("settings.ini").toStdString();
  auto previous = set_desktop(std::make_unique<Desktop>(file));
  PluginRegistry registry;
  registry.discover(FIXTURE_DEMO_TREE);
  {
    AppShell shell(registry, CORVALEN_BUILD_DIR);
    shell.restore_state();  // nothing kept yet: the first start
    EXPECT_EQ(shell.size(), QSize(1100, 700));
    EXPECT_EQ(shell.active_tool(), nullptr);
    shell.show();
    shell.setGeometry(120, 80, 1234, 777);
    QApplication::processEvents();
    ASSERT_TRUE(shell.open_tool_row("Form Demo"));
    shell.close();
  }
  EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));
  {
    AppShell shell(registry, CORVALEN_BUILD_DIR);
    shell.restore_state();
    EXPECT_EQ(shell.size(), QSize(1234, 777));
    EXPECT_EQ(shell.geometry().topLeft(), QPoint(120, 80));
    EXPECT_EQ(shell._get_active_name(), "Form Demo");
    shell._show_about();  // the About page is shown at closing: the next start is the welcome page
    shell.close();
  }
  {
    AppShell shell(registry, CORVALEN_BUILD_DIR);
    shell.restore_state();
    EXPECT_EQ(shell.active_tool(), nullptr);
  }
  // The same file read by a presenter of its own.
  Desktop reader(file);
  EXPECT_EQ(reader.read_setting("window/tool").value_or("?"), "");
  EXPECT_FALSE(reader.read_setting("no/such").has_value());
  reader.write_setting("folders/Form Demo", "/data/surveys");
  EXPECT_EQ(Desktop(file).read_setting("folders/Form Demo").value_or(""), "/data/surveys");
  set_desktop(std::move(previous));
}

TEST(Settings, RunsWithoutADisplayLeaveTheUsersSettingsAlone) {
  // The tests and the runner keep what a real presenter would write in a
  // folder of their own.
  const QSettings user(QStringLiteral("Corvalen"), QStringLiteral("Corvalen Tools"));
  EXPECT_TRUE(user.fileName().startsWith(QDir::tempPath() + "/corvalen-settings-")) << user.fileName().toStdString();
}

// A tool with a file picker, an entry and a report, like the analyzers.
struct FileTool : BaseTool {
  static constexpr const char* NAME = "File Probe";
  using BaseTool::BaseTool;
  int runs = 0;
  std::string report = "\u2550\u2550\u2550\n  Depth:  12.5 \u00b0\n\u2500\u2500\u2500";
  void build_ui() override {
    add_file_picker("filepath", "Data file", {{"Text files", "*.txt"}});
    add_input("depth", "Depth", "12.5");
    add_run_button("Analyze");
    add_output_area(6);
  }
  void run() override {
    ++runs;
    set_result(report);
  }
};

// A calculator: entries, a drop-down, an action button, no file.
struct CalcTool : BaseTool {
  static constexpr const char* NAME = "Calc Probe";
  using BaseTool::BaseTool;
  void build_ui() override {
    add_input("a", "First value", "2");
    add_input("b", "Second value", "3");
    add_dropdown("unit", "Unit", {"Metres", "US Survey Feet"});
    add_run_button("Calculate");
    add_output_area(4);
  }
  void run() override { set_result("sum " + std::to_string(get_float("a") + get_float("b"))); }
};

TEST(FileDialogs, StartInTheFolderTheToolUsedLast) {
  ToolFixture<FileTool> f;
  auto& rec = f.recorder.desktop();
  rec.queued_picks = {"/data/surveys/2024/line 1.txt"};
  f.tool->browse_file();
  EXPECT_EQ(f.tool->get("filepath"), "/data/surveys/2024/line 1.txt");
  f.tool->browse_file();  // cancelled
  EXPECT_EQ(f.tool->get("filepath"), "/data/surveys/2024/line 1.txt");
  ASSERT_EQ(rec.open_dirs.size(), 2u);
  EXPECT_EQ(rec.open_dirs[0], "");  // never used: the dialog's own choice
  EXPECT_EQ(rec.open_dirs[1], "/data/surveys/2024");
  EXPECT_EQ(rec.settings.at("folders/File Probe"), "/data/surveys/2024");

  // Another tool keeps a folder of its own.
  ToolFixture<CalcTool> other;
  EXPECT_EQ(other.tool->last_folder(), "");
  // Opening a file (drop, command line) counts as using its folder.
  f.tool->open_file("/mnt/usb/survey.txt");
  EXPECT_EQ(f.tool->last_folder(), "/mnt/usb");
  EXPECT_EQ(f.tool->runs, 1);
}

TEST(Keyboard, EnterInAnyEntryRunsTheCalculator) {
  ToolFixture<CalcTool> f;
  f.panel->show();
  auto* b = qobject_cast<QLineEdit*>(f.tool->widgets().at("b"));
  b->setFocus();
  QTest::keyClick(b, Qt::Key_Return);
  EXPECT_EQ(f.report(), "sum 5.000000");
  f.tool->vars().at("a")->set("x");
  QTest::keyClick(qobject_cast<QLineEdit*>(f.tool->widgets().at("a")), Qt::Key_Enter);
  EXPECT_EQ(f.report(), "sum 5.000000");  // refused: the report stays, the dialog says why
  EXPECT_EQ(f.recorder.only().message, "'x' is not a valid number for First value");
}

TEST_F(RealShell, EnterRunsARealCalculator) {
  ASSERT_TRUE(shell->open_tool_row("Beam Footprint Size"));
  BaseTool& tool = active();
  EXPECT_EQ(tool.result_text(), "");
  QLineEdit* entry = nullptr;
  for (const auto& [key, widget] : tool.widgets()) {
    if (auto* e = qobject_cast<QLineEdit*>(widget)) entry = e;
  }
  ASSERT_NE(entry, nullptr);
  QTest::keyClick(entry, Qt::Key_Return);
  tool.wait_idle();
  EXPECT_NE(tool.result_text().find("BEAM FOOTPRINT"), std::string::npos) << tool.result_text();
  EXPECT_TRUE(recorder.dialogs().empty());
}

TEST(Keyboard, ShortcutsOpenAndSave) {
  QTemporaryDir dir;
  ToolFixture<FileTool> f;
  f.panel->show();
  QApplication::setActiveWindow(f.panel.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.panel.get()));
  auto& rec = f.recorder.desktop();
  rec.queued_picks = {"/data/a.txt"};
  QTest::keySequence(f.panel.get(), QKeySequence::Open);
  EXPECT_EQ(f.tool->get("filepath"), "/data/a.txt");

  f.press();
  const std::string path = dir.filePath("saved.txt").toStdString();
  rec.queued_saves = {path};
  QTest::keySequence(f.panel.get(), QKeySequence::Save);
  EXPECT_EQ(testing::read_file(path), f.tool->report + "\n");
}

TEST(SaveReport, WritesTheReportAsUtf8) {
  QTemporaryDir dir;
  ToolFixture<FileTool> f;
  QPushButton* save = nullptr;
  for (auto* b : f.panel->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8("Save report\u2026")) save = b;
  }
  ASSERT_NE(save, nullptr);
  EXPECT_FALSE(save->isEnabled());  // nothing to save yet
  auto& rec = f.recorder.desktop();
  f.tool->save_report();  // no report: no dialog
  EXPECT_TRUE(rec.save_names.empty());

  f.set({{"filepath", "/data/surveys/line 7.txt"}}).press();
  EXPECT_TRUE(save->isEnabled());
  const std::string path = dir.filePath("r\u00e9sum\u00e9.txt").toStdString();
  rec.queued_saves = {path};
  save->click();
  // The analysed file's name proposes the report's.
  ASSERT_EQ(rec.save_names.size(), 1u);
  EXPECT_EQ(rec.save_names[0], "line 7_report.txt");
  const std::string bytes = testing::read_file(path);
  EXPECT_EQ(bytes, "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\n  Depth:  12.5 \xc2\xb0\n\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\n");
  // Remembered as the folder reports go to, not the one files come from.
  EXPECT_EQ(rec.settings.at("output_folders/File Probe"), dir.path().toStdString());
  EXPECT_EQ(rec.settings.count("folders/File Probe"), 0u);
  EXPECT_TRUE(rec.dialogs.empty());

  // A folder that does not exist: the error dialog says so.
  const std::string bad = dir.filePath("missing/folder/report.txt").toStdString();
  rec.queued_saves = {bad};
  save->click();
  EXPECT_EQ(f.recorder.only().message, "Could not save the report: No such file or directory");
  // The dialog starts in the folder saved to last.
  EXPECT_EQ(rec.save_names.at(1), dir.filePath("line 7_report.txt").toStdString());

  // Several files (a summary) take the tool's name.
  f.set({{"filepath", "\"/data/a.txt\" \"/data/b.txt\""}});
  EXPECT_EQ(f.tool->report_file_name(), "file_probe_report.txt");

  // A calculator proposes its own name.
  ToolFixture<CalcTool> calc;
  calc.press();
  calc.tool->save_report();
  EXPECT_EQ(calc.recorder.desktop().save_names.at(0), "calc_probe_report.txt");
}

TEST(ReportMenu, OffersCopyAndSelectAll) {
  ToolFixture<FileTool> f;
  f.press();
  auto* out = qobject_cast<QPlainTextEdit*>(f.tool->widgets().at(BaseTool::OUTPUT_KEY));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->contextMenuPolicy(), Qt::ActionsContextMenu);
  const auto actions = out->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), "Copy");
  EXPECT_EQ(actions[1]->text(), "Select All");
  EXPECT_FALSE(actions[0]->isEnabled());  // nothing selected
  actions[1]->trigger();
  EXPECT_TRUE(actions[0]->isEnabled());
  QApplication::clipboard()->clear();
  actions[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), f.tool->report);
}

// A file analyzer with nothing to analyse, for its "Open in Text Editor".
struct EditorProbe : FileAnalyzerTool {
  static constexpr const char* NAME = "Editor Probe";
  using FileAnalyzerTool::FileAnalyzerTool;
  void build_ui() override {
    add_file_picker(FILE_KEY, "Data file", {{"Text files", "*.txt"}});
    add_analyzer_controls();
    add_output_area(6);
  }
  Analysis prepare(const std::vector<std::string>&) override {
    return [](const std::string&, JobControl&) { return FileOutcome{}; };
  }
  void show(const FileOutcome&, bool) override {}
};

TEST(OpenInEditor, SaysWhenNoTextEditorIsSetUp) {
  ToolFixture<EditorProbe> f;
  f.recorder.desktop().text_editor = std::nullopt;
  const std::string file = testing::data_path("file_analyzers/hsx/real_header.hsx");
  f.set({{"filepath", file}});
  f.tool->open_in_editor();
  EXPECT_EQ(f.recorder.only().message, "No text editor is set up to open this file.");
  EXPECT_TRUE(f.recorder.desktop().started.empty());
}

// ---- The wheel ----

void wheel(QWidget* target, int delta, quint64 timestamp, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWheelEvent ev(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                 modifiers, Qt::NoScrollPhase, false);
  ev.setTimestamp(timestamp);
  QApplication::sendEvent(target, &ev);
}

TEST_F(RealShell, WheelScrollsThePageOverTheReportAndPassesCtrlToTheView) {
  shell->resize(900, 600);
  ASSERT_TRUE(shell->open_file(testing::data_path("file_analyzers/hsx/real_header.hsx")));
  BaseTool& tool = active();
  QApplication::processEvents();
  QScrollBar* page = shell->content_area()->verticalScrollBar();
  auto* out = qobject_cast<QPlainTextEdit*>(tool.widgets().at(BaseTool::OUTPUT_KEY));
  QScrollBar* report = out->verticalScrollBar();
  ASSERT_GT(report->maximum(), 0);
  ASSERT_GT(page->maximum(), 0);
  quint64 t = 100;

  // Over the 3-D view: the plain wheel scrolls the page, the view keeps its zoom.
  auto* view = tool.panel()->findChild<LeverArmView*>();
  ASSERT_NE(view, nullptr);
  wheel(view, -120, ++t);
  EXPECT_GT(page->value(), 0);
  EXPECT_EQ(view->zoom(), 1.0);
  // Ctrl + wheel zooms the view and leaves the page where it is.
  const int page_at = page->value();
  wheel(view, 120, ++t, Qt::ControlModifier);
  EXPECT_NEAR(view->zoom(), 1.1, 1e-9);
  EXPECT_EQ(page->value(), page_at);

  // Over the report the page scrolls on, and the report stays where it is:
  // a notch is never taken by whatever passes under the pointer.
  wheel(out->viewport(), -120, ++t);
  EXPECT_EQ(report->value(), 0);
  EXPECT_GT(page->value(), page_at);
  const int page_now = page->value();
  wheel(out->viewport(), 120, ++t);
  EXPECT_EQ(report->value(), 0);
  EXPECT_LT(page->value(), page_now);
}

TEST_F(RealShell, WheelOverADropDownScrollsThePageAndKeepsItsValue) {
  shell->resize(900, 600);
  ASSERT_TRUE(shell->open_tool_row("MBES Survey Time"));
  BaseTool& tool = active();
  QApplication::processEvents();
  QComboBox* combo = nullptr;
  std::string key;
  for (const auto& [k, w] : tool.widgets()) {
    if (auto* c = qobject_cast<QComboBox*>(w)) {
      combo = c;
      key = k;
    }
  }
  ASSERT_NE(combo, nullptr);
  const std::string value = tool.get(key);
  QScrollBar* page = shell->content_area()->verticalScrollBar();
  ASSERT_GT(page->maximum(), 0);
  wheel(combo, -120, 7);
  EXPECT_GT(page->value(), 0);
  EXPECT_EQ(tool.get(key), value);
}

// ---- Tooltips ----

QLabel* shown_tooltip() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l != nullptr && l->isVisible() && (l->windowFlags() & Qt::ToolTip)) return l;
  }
  return nullptr;
}

TEST_F(RealShell, TooltipsFitTheirTextAndLeaveWhenTheSidebarScrolls) {
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(shell->sidebar_title(), &enter);
  QLabel* home = shown_tooltip();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->text(), "Home");
  EXPECT_FALSE(home->wordWrap());
  EXPECT_GE(home->width(), home->sizeHint().width());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(shell->sidebar_title(), &leave);
  EXPECT_EQ(shown_tooltip(), nullptr);

  // The logo's "Visit <host>" on one line.
  QLabel* logo = nullptr;
  for (QLabel* l : shell->shown_panel()->findChildren<QLabel*>()) {
    if (!l->pixmap().isNull()) logo = l;
  }
  ASSERT_NE(logo, nullptr);
  QApplication::sendEvent(logo, &enter);
  QLabel* visit = shown_tooltip();
  ASSERT_NE(visit, nullptr);
  EXPECT_TRUE(visit->text().startsWith("Visit "));
  EXPECT_GE(visit->width(), visit->fontMetrics().horizontalAdvance(visit->text()) + 14);
  EXPECT_LT(visit->height(), 2 * visit->fontMetrics().lineSpacing());
  QApplication::sendEvent(logo, &leave);

  // A long description wraps at 220 px of text.
  shell->resize(900, 600);
  QApplication::processEvents();
  QLabel* row = shell->sidebar_rows().at("Patch Test \u2013 Tilted Head Line Spacing").second;
  QApplication::sendEvent(row, &enter);
  QPointer<QLabel> tip = shown_tooltip();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->wordWrap());
  EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
  // The pointer stays, the list scrolls beneath it: the tooltip goes.
  QScrollBar* list = shell->sidebar_area()->verticalScrollBar();
  ASSERT_GT(list->maximum(), 0);
  wheel(shell->sidebar_area()->viewport(), -120, 1);
  EXPECT_GT(list->value(), 0);
  QApplication::processEvents();
  EXPECT_TRUE(tip.isNull() || !tip->isVisible());
}

}  // namespace
}  // namespace corvalen
