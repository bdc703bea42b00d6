// The window as a user works in it, over the real tool modules: tools keep
// their work across switches, runs go on in the background, the keyboard
// reaches everything, and one wheel notch does one thing.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "file_analyzer_tool.h"
#include "shell/app_shell.h"
#include "support/test_support.h"
#include "widgets/lever_arm_view.h"
#include "widgets/plan_view.h"

namespace corvalen {
namespace {

// A tool whose run works until the test lets it finish (or it is stopped).
std::atomic<bool> g_release{false};

struct SlowTool : BaseTool {
  static constexpr const char* NAME = "Slow Probe";
  static constexpr const char* CATEGORY = "Zz Probes";
  static constexpr const char* DESCRIPTION = "Works until released.";
  using BaseTool::BaseTool;
  void build_ui() override {
    add_file_picker("filepath", "Input file");
    add_run_button("Run");
    add_output_area(4);
  }
  void run() override {
    run_in_background([](JobControl& job) -> Finish {
      while (!g_release) {
        job.check();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return nullptr;
    });
  }
};

struct SlowModule : ToolModule {
  ToolClassList tool_classes() const override { return {tool_class<SlowTool>("SlowTool")}; }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    g_release = false;
    registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
    registry.register_module(SlowModule{});
    shell = std::make_unique<AppShell>(registry, CORVALEN_BUILD_DIR);
    shell->resize(1100, 700);
    shell->show();
    QApplication::setActiveWindow(shell.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
  }
  void TearDown() override {
    g_release = true;
    recorder.desktop().queued_answers = {true};
    shell.reset();
  }
  BaseTool& open(const std::string& name) {
    EXPECT_TRUE(shell->open_tool_row(name));
    EXPECT_NE(shell->shown_tool(), nullptr);
    return *shell->shown_tool();
  }
  QScrollBar* page() const { return shell->content_area()->verticalScrollBar(); }
  QPushButton* button(BaseTool& tool, const QString& text) const {
    for (auto* b : tool.panel()->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }

  testing::DialogRecorder recorder;
  PluginRegistry registry;
  std::unique_ptr<AppShell> shell;
};

// ---- Keeping the user's work ----

TEST_F(Window, ASwitchKeepsFormReportAndScrollPosition) {
  shell->resize(900, 600);
  BaseTool& beam = open("Beam Footprint Size");
  testing::press_action(beam);
  const std::string report = beam.result_text();
  ASSERT_NE(report.find("BEAM FOOTPRINT"), std::string::npos) << report;
  std::string key;
  for (const auto& [k, w] : beam.widgets()) {
    if (qobject_cast<QLineEdit*>(w) != nullptr) key = k;
  }
  ASSERT_FALSE(key.empty());
  beam.vars().at(key)->set("123.5");
  QApplication::processEvents();
  ASSERT_GT(page()->maximum(), 0);
  page()->setValue(page()->maximum() / 2);
  const int scrolled = page()->value();
  ASSERT_GT(scrolled, 0);

  BaseTool& swath = open("Swath Width");
  EXPECT_NE(&swath, &beam);
  EXPECT_EQ(page()->value(), 0);  // a tool opened for the first time shows its top
  shell->_show_about();
  shell->click_title();

  BaseTool& again = open("Beam Footprint Size");
  EXPECT_EQ(&again, &beam);
  EXPECT_EQ(again.get(key), "123.5");
  EXPECT_EQ(again.result_text(), report);
  EXPECT_EQ(page()->value(), scrolled);
  // The panel shows that tool's own widgets only.
  EXPECT_EQ(shell->shown_panel(), beam.panel());
  EXPECT_TRUE(beam.panel()->isVisible());
  EXPECT_FALSE(swath.panel()->isVisible());
  // Clicking the open tool's row again changes nothing.
  EXPECT_EQ(&open("Beam Footprint Size"), &beam);
  EXPECT_EQ(page()->value(), scrolled);
  EXPECT_EQ(beam.get(key), "123.5");
}

TEST_F(Window, ARunGoesOnAcrossASwitchWithItsControlsLockedAndTheRowMarked) {
  BaseTool& slow = open("Slow Probe");
  slow.vars().at("filepath")->set("/data/in.txt");
  slow.set_result("earlier report");
  slow.action_buttons().front()->click();
  ASSERT_TRUE(slow.busy());
  QLabel* row = shell->sidebar_rows().at("Slow Probe").second;
  const auto mark_text = [&] {
    QString text;
    for (auto* l : row->parentWidget()->findChildren<QLabel*>()) {
      if (l != row) text += l->text();
    }
    return text.toStdString();
  };
  EXPECT_EQ(mark_text(), "\u25CF");

  // Everything that changes or reads the run's inputs and outputs waits.
  auto* field = qobject_cast<QLineEdit*>(slow.widgets().at("filepath"));
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(button(slow, QString::fromUtf8("Browse\u2026"))->isEnabled());
  EXPECT_FALSE(button(slow, QString::fromUtf8("Save report\u2026"))->isEnabled());
  EXPECT_FALSE(button(slow, "Run")->isEnabled());
  recorder.desktop().queued_picks = {"/data/other.txt"};
  recorder.desktop().queued_saves = {"/tmp/never.txt"};
  slow.browse_file();   // Ctrl+O
  slow.save_report();   // Ctrl+S
  EXPECT_FALSE(slow.open_file("/data/dropped.txt"));
  EXPECT_EQ(slow.get("filepath"), "/data/in.txt");
  EXPECT_TRUE(recorder.desktop().open_dirs.empty());
  EXPECT_TRUE(recorder.desktop().save_names.empty());

  // Another tool, the welcome page, About: the run works on.
  BaseTool& beam = open("Beam Footprint Size");
  testing::press_action(beam);
  shell->click_title();
  shell->_show_about();
  EXPECT_TRUE(slow.busy());
  EXPECT_EQ(mark_text(), "\u25CF");

  g_release = true;
  slow.wait_idle();
  EXPECT_EQ(mark_text(), "");
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(button(slow, "Run")->isEnabled());
  EXPECT_TRUE(button(slow, QString::fromUtf8("Save report\u2026"))->isEnabled());
  EXPECT_EQ(&open("Slow Probe"), &slow);
  EXPECT_EQ(slow.result_text(), "earlier report");
  EXPECT_TRUE(recorder.dialogs().empty());
}

TEST_F(Window, ClosingWhileARunWorksAsksFirst) {
  BaseTool& slow = open("Slow Probe");
  slow.action_buttons().front()->click();
  ASSERT_TRUE(slow.busy());
  open("Swath Width");
  // "Keep Running": the window stays, the run goes on.
  EXPECT_FALSE(shell->close());
  ASSERT_EQ(recorder.desktop().questions.size(), 1u);
  EXPECT_EQ(recorder.desktop().questions[0].message, "An analysis is still running. Stop it and quit?");
  EXPECT_TRUE(shell->isVisible());
  EXPECT_TRUE(slow.busy());
  // "Stop and Quit": the run stops, the window closes.
  recorder.desktop().queued_answers = {true};
  EXPECT_TRUE(shell->close());
  EXPECT_FALSE(slow.busy());
  // Nothing running: no question.
  shell->show();
  EXPECT_TRUE(shell->close());
  EXPECT_EQ(recorder.desktop().questions.size(), 2u);
}

TEST_F(Window, OpenAndSaveDialogsRememberTheirOwnFolders) {
  QTemporaryDir out;
  BaseTool& slow = open("Slow Probe");
  auto& rec = recorder.desktop();
  rec.queued_picks = {"/data/surveys/in.txt"};
  slow.browse_file();
  slow.set_result("a report");
  rec.queued_saves = {out.filePath("saved.txt").toStdString()};
  slow.save_report();
  rec.queued_picks = {"/data/surveys/in2.txt"};
  slow.browse_file();
  slow.save_report();  // cancelled
  ASSERT_EQ(rec.open_dirs.size(), 2u);
  EXPECT_EQ(rec.open_dirs[1], "/data/surveys");  // where the files came from, not where the report went
  ASSERT_EQ(rec.save_names.size(), 2u);
  EXPECT_EQ(rec.save_names[0], "/data/surveys/in_report.txt");  // nothing saved yet: beside the input
  EXPECT_EQ(rec.save_names[1], out.filePath("in2_report.txt").toStdString());
  EXPECT_TRUE(rec.dialogs.empty());
}

// ---- The keyboard ----

// The stop that has the keyboard focus, by its text.
std::string focused_text() {
  auto* label = qobject_cast<QLabel*>(QApplication::focusWidget());
  return label != nullptr ? label->text().trimmed().toStdString() : std::string("(not a sidebar stop)");
}

TEST_F(Window, TheKeyboardAloneReachesEveryToolHomeAndAbout) {
  const auto& stops = shell->sidebar_stops();
  ASSERT_GE(stops.size(), 3u);
  // Tab from nowhere reaches the sidebar; it holds one Tab stop.
  stops.front()->setFocus();
  EXPECT_EQ(focused_text(), "\U0001F3E0  Corvalen Tools");
  std::vector<std::string> opened;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), stops[i]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (i + 1 < stops.size()) {
      ASSERT_NE(shell->shown_tool(), nullptr) << focused_text();
      EXPECT_EQ("  " + shell->shown_tool()->name(), stops[i]->text().toStdString());
      opened.push_back(shell->shown_tool()->name());
    }
    EXPECT_EQ(QApplication::focusWidget(), stops[i]);  // the keyboard stays in the list
    // Reaching a row scrolls the list up or down, never sideways.
    EXPECT_EQ(shell->sidebar_area()->horizontalScrollBar()->value(), 0) << focused_text();
  }
  // The last stop is About.
  EXPECT_EQ(shell->shown_tool(), nullptr);
  EXPECT_TRUE(testing::label_texts(*shell->shown_panel()).size() > 0);
  bool about = false;
  for (const auto& t : testing::label_texts(*shell->shown_panel())) about = about || t == "About Corvalen Tools";
  EXPECT_TRUE(about);
  EXPECT_EQ(opened.size(), registry.all_tools().size());

  // Home and End; Enter on the title shows the welcome page.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  bool welcome = false;
  for (const auto& t : testing::label_texts(*shell->shown_panel())) welcome = welcome || t == "Welcome to Corvalen Tools";
  EXPECT_TRUE(welcome);

  // Tab leaves the sidebar for the page, Shift+Tab comes back to the same stop.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  BaseTool* first = shell->shown_tool();
  ASSERT_NE(first, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(first->panel()->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), stops[1]);
}

TEST_F(Window, CtrlNumberAndCtrlPageKeysMoveBetweenTools) {
  std::vector<std::string> names;
  for (const auto& [category, classes] : registry.by_category()) {
    for (const ToolClass* cls : classes) names.push_back(cls->NAME());
  }
  ASSERT_GE(names.size(), 4u);
  QTest::keyClick(shell.get(), Qt::Key_3, Qt::ControlModifier);
  ASSERT_NE(shell->shown_tool(), nullptr);
  EXPECT_EQ(shell->shown_tool()->name(), names[2]);
  QTest::keyClick(shell.get(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(shell->shown_tool()->name(), names[3]);
  QTest::keyClick(shell.get(), Qt::Key_PageUp, Qt::ControlModifier);
  QTest::keyClick(shell.get(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(shell->shown_tool()->name(), names[1]);
  QTest::keyClick(shell.get(), Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(shell.get(), Qt::Key_PageUp, Qt::ControlModifier);  // round to the last
  EXPECT_EQ(shell->shown_tool()->name(), names.back());
}

TEST_F(Window, EnterRunsTheToolFromARadioButtonAndPressesAFocusedButton) {
  BaseTool& tool = open("Seconds & Time Converter");
  auto radios = tool.panel()->findChildren<QRadioButton*>();
  ASSERT_FALSE(radios.empty());
  EXPECT_EQ(tool.result_text(), "");
  radios.back()->setFocus();
  QTest::keyClick(radios.back(), Qt::Key_Return);
  tool.wait_idle();
  EXPECT_NE(tool.result_text(), "") << "Enter on a radio button ran nothing";
  EXPECT_TRUE(recorder.dialogs().empty());

  // On a drop-down too.
  BaseTool& survey = open("MBES Survey Time");
  auto* combo = survey.panel()->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Enter);
  survey.wait_idle();
  EXPECT_NE(survey.result_text(), "");

  // A focused Browse… opens its dialog instead of running the tool.
  BaseTool& slow = open("Slow Probe");
  QPushButton* browse = button(slow, QString::fromUtf8("Browse\u2026"));
  browse->setFocus();
  QTest::keyClick(browse, Qt::Key_Return);
  EXPECT_FALSE(slow.busy());
  EXPECT_EQ(recorder.desktop().open_dirs.size(), 1u);
}

// ---- One notch, one action ----

void wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWheelEvent ev(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                 modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &ev);
}

TEST_F(Window, AWheelNotchOverTabsTrackOrMapDoesOneThing) {
  shell->resize(900, 600);
  ASSERT_TRUE(shell->open_file(testing::data_path("file_analyzers/hsx/real_header.hsx")));
  BaseTool& hsx = *shell->shown_tool();
  hsx.wait_idle();
  QApplication::processEvents();
  ASSERT_GT(page()->maximum(), 0);
  const int step = shell->content_area()->viewport()->height() / 10;

  auto* tabs = hsx.panel()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  wheel(tabs, -120);
  EXPECT_EQ(tabs->currentIndex(), 0);  // no tab switch
  EXPECT_EQ(page()->value(), step);    // one page step
  wheel(tabs, 120);
  EXPECT_EQ(page()->value(), 0);

  tabs->setCurrentIndex(1);
  QApplication::processEvents();
  auto* track = hsx.panel()->findChild<PlanView*>();
  ASSERT_NE(track, nullptr);
  const double zoom = track->view().zoom;
  wheel(track, -120);
  EXPECT_EQ(page()->value(), step);
  EXPECT_EQ(track->view().zoom, zoom);
  wheel(track, 120, Qt::ControlModifier);
  EXPECT_EQ(page()->value(), step);
  EXPECT_GT(track->view().zoom, zoom);

  // Over the report area, the page scrolls and the report stays.
  auto* out = qobject_cast<QPlainTextEdit*>(hsx.widgets().at(BaseTool::OUTPUT_KEY));
  wheel(out->viewport(), -120);
  EXPECT_EQ(page()->value(), 2 * step);
  EXPECT_EQ(out->verticalScrollBar()->value(), 0);

  // The XYZ depth map.
  ASSERT_TRUE(shell->open_file(testing::data_path("file_analyzers/xyz/survey.xyz")));
  BaseTool& xyz = *shell->shown_tool();
  xyz.wait_idle();
  QApplication::processEvents();
  auto* map = xyz.panel()->findChild<PlanView*>();
  ASSERT_NE(map, nullptr);
  page()->setValue(0);
  const double map_zoom = map->view().zoom;
  wheel(map, -120);
  EXPECT_EQ(page()->value(), std::min(step, page()->maximum()));
  EXPECT_EQ(map->view().zoom, map_zoom);
  const int at = page()->value();
  wheel(map, 120, Qt::ControlModifier);
  EXPECT_EQ(page()->value(), at);
  EXPECT_GT(map->view().zoom, map_zoom);

  // Over the sidebar only the sidebar scrolls.
  QScrollBar* list = shell->sidebar_area()->verticalScrollBar();
  shell->sidebar_list()->resize(shell->sidebar_list()->width(), 3000);  // a list longer than the window
  QApplication::processEvents();
  ASSERT_GT(list->maximum(), 0);
  wheel(shell->sidebar_rows().begin()->second.second, -120);
  EXPECT_GT(list->value(), 0);
  EXPECT_EQ(page()->value(), at);
}

// ---- Several files ----

TEST_F(Window, TheSummaryTableChoosesTheFileWhosePicturesShow) {
  const std::string a = testing::data_path("file_analyzers/hsx/real_header.hsx");
  const std::string b = testing::data_path("file_analyzers/hsx/after_midnight.hsx");
  const std::string missing = "/nonexistent/gone.hsx";
  ASSERT_TRUE(shell->open_files({a, missing, b}));
  auto& hsx = dynamic_cast<FileAnalyzerTool&>(*shell->shown_tool());
  hsx.wait_idle();
  QTableWidget* table = hsx.summary_view();
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->isVisible());
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->text(), "real_header.hsx");
  // The failed file says why right beside its name.
  EXPECT_EQ(table->item(1, 1)->text().toStdString(), "File not found: " + missing);
  EXPECT_EQ(table->columnSpan(1, 1), table->columnCount() - 1);
  // Reals as the report writes them: seconds with two decimals.
  int start = -1;
  for (int c = 0; c < table->columnCount(); ++c) {
    if (table->horizontalHeaderItem(c)->text() == "data_start") start = c;
  }
  ASSERT_GE(start, 0);
  const QString seconds = table->item(0, start)->text();
  EXPECT_EQ(seconds.size() - seconds.indexOf('.'), 3) << seconds.toStdString();

  const std::string report = hsx.result_text();
  auto view = [&] { return hsx.panel()->findChild<LeverArmView*>(); };
  ASSERT_NE(view(), nullptr);
  EXPECT_NE(view()->scene().title.find("real_header.hsx"), std::string::npos);
  EXPECT_EQ(hsx.selected_path(), a);
  // One plan view holds every file's track.
  auto* track = hsx.panel()->findChild<PlanView*>();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->content().title(), "Survey Track \u2014 2 files");
  table->selectRow(2);
  ASSERT_NE(view(), nullptr);
  EXPECT_NE(view()->scene().title.find("after_midnight.hsx"), std::string::npos) << view()->scene().title;
  EXPECT_EQ(hsx.selected_path(), b);
  EXPECT_EQ(hsx.result_text(), report);  // the summary text stays
  // The failed row has nothing to picture: the view stays.
  table->selectRow(1);
  EXPECT_NE(view()->scene().title.find("after_midnight.hsx"), std::string::npos);

  // "Open in Text Editor" opens the chosen file.
  table->selectRow(2);
  button(hsx, "Open in Text Editor")->click();
  ASSERT_EQ(recorder.desktop().started.size(), 1u);
  EXPECT_EQ(recorder.desktop().started[0].back(), b);

  // One file again: no table.
  ASSERT_TRUE(shell->open_file(a));
  hsx.wait_idle();
  EXPECT_FALSE(table->isVisible());
}

}  // namespace
}  // namespace corvalen
