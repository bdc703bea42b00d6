/*
 * Drives AppShell, the main window, inside the test process: it is built over a registry, opened
 * on various pages and sent mouse, hover and wheel events, and then its label texts, colours and
 * scroll position are read back. The shared fixture discovers the demo modules before it creates
 * the window, so the sidebar and welcome page have tools to show. Tests that need another set of
 * tools build their own registry and window. A dialog recorder is created ahead of the window and
 * collects the links it opens.
 */
#include "shell/app_shell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/log.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

// Searches the whole widget tree below root and keeps its order, which tests rely on when they
// take front() as the page header or back() as the error text. Empty labels are left out.
std::vector<std::string> labels_in(QWidget* root) {
  std::vector<std::string> out;
  for (auto* l : root->findChildren<QLabel*>()) {
    if (!l->text().isEmpty()) out.push_back(l->text().toStdString());
  }
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Reads the colour from the palette, so it works without the window being painted or shown.
QColor strip_color(QWidget* strip) { return strip->palette().color(QPalette::Window); }

// Fills a registry through register_module without loading a library. One tool in one category is
// what the singular wording of the welcome page needs.
struct OneToolModule : ToolModule {
  struct Only : BaseTool {
    static constexpr const char* NAME = "Only Tool";
    static constexpr const char* CATEGORY = "Single";
    using BaseTool::BaseTool;
    void build_ui() override {}
  };
  ToolClassList tool_classes() const override { return {tool_class<Only>("Only")}; }
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.discover(FIXTURE_DEMO_TREE);
    shell = std::make_unique<AppShell>(registry, CORVALEN_BUILD_DIR);
  }
  // Destroys the window while the registry it refers to and the recorder still exist.
  void TearDown() override { shell.reset(); }

  testing::DialogRecorder recorder;
  PluginRegistry registry;
  std::unique_ptr<AppShell> shell;
};

TEST_F(Shell, WindowFrame) {
  EXPECT_EQ(shell->windowTitle().toStdString(), "Corvalen Tools  \u2014  Version 0.23 (Beta)");
  // 1100 x 700 and at least 900 x 500, as far as the screen has room (the
  // test screen is 800 x 600; a usual window frame is left room for).
  const QRect area = shell->screen()->availableGeometry();
  // On an 800 x 600 area the room is 784 x 560, so the window starts at 784 x 560 and its minimum
  // size is 784 x 500.
  const QSize room(area.width() - 16, area.height() - 40);
  EXPECT_EQ(shell->size(), QSize(std::min(1100, room.width()), std::min(700, room.height())));
  EXPECT_EQ(shell->minimumSize(), QSize(std::min(900, room.width()), std::min(500, room.height())));
  EXPECT_EQ(shell->sidebar()->width(), 266);
  EXPECT_FALSE(shell->windowIcon().isNull());
  EXPECT_EQ(shell->sidebar_title()->text().toStdString(), "\U0001F3E0  Corvalen Tools");
}

TEST_F(Shell, SidebarListsCategoriesToolsAndAbout) {
  EXPECT_EQ(labels_in(shell->sidebar_list()),
            (std::vector<std::string>{"DEMO TOOLS", "  Broken Build", "  Form Demo", "  No Build", "  No Run", "  About"}));
}

TEST(ShellCategories, CaptionsAreUpperCasedInCategoryOrder) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(FIXTURE_REGISTRY_TREE);
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  std::vector<std::string> captions;
  for (const auto& text : labels_in(shell.sidebar_list())) {
    // Tool rows are indented by two spaces and captions are not, which is how the captions are
    // picked out.
    if (text.rfind("  ", 0) != 0) captions.push_back(text);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"FILE ANALYZERS", "FIXTURES", "MBES CALCULATORS"}));
  EXPECT_EQ(shell.sidebar_rows().count("Twin"), 1u);  // rows are tracked by NAME
}

TEST(ShellEmpty, ShowsTheNoteAndNoAboutRow) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  // Nothing has been discovered, so the registry is empty; the folder that does not exist leaves
  // the window without an icon.
  AppShell shell(registry, "/nonexistent");
  const auto texts = labels_in(shell.sidebar_list());
  ASSERT_EQ(texts.size(), 1u);
  const std::string& note = texts[0];
  EXPECT_EQ(note.rfind("No tools found.\nAdd ", 0), 0u) << note;
  // The last 16 characters are exactly " files to tools/"; the words between the two checked parts
  // are left open.
  EXPECT_EQ(note.substr(note.size() - 16), " files to tools/");
  EXPECT_TRUE(shell.windowIcon().isNull());  // a missing icon is skipped silently
  EXPECT_TRUE(contains(labels_in(shell.shown_panel()), "0 tools loaded across 0 categories:"));
}

TEST(ShellWelcome, SummaryLineCountsToolsAndCategories) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.register_module(OneToolModule{});
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  const auto texts = labels_in(shell.shown_panel());
  EXPECT_TRUE(contains(texts, "1 tool loaded across 1 category:"));
  EXPECT_TRUE(contains(texts, "  \u2022 Only Tool"));
}

TEST_F(Shell, WelcomePageListsEveryTool) {
  const auto texts = labels_in(shell->shown_panel());
  EXPECT_TRUE(contains(texts, "Welcome to Corvalen Tools"));
  EXPECT_TRUE(contains(texts, "Version 0.23 (Beta)"));
  EXPECT_TRUE(contains(texts, "Select a tool from the sidebar to get started."));
  EXPECT_TRUE(contains(texts, "4 tools loaded across 1 category:"));
  EXPECT_TRUE(contains(texts, "Demo Tools"));
  EXPECT_TRUE(contains(texts, "  \u2022 Form Demo"));
  EXPECT_TRUE(contains(texts, "Every kind of form row, for trying the framework."));
  EXPECT_TRUE(contains(texts, MakerSettings::notice()));
}

TEST_F(Shell, OpeningAToolSelectsItsRow) {
  ASSERT_TRUE(shell->open_tool_row("Form Demo"));
  EXPECT_EQ(shell->_get_active_name(), "Form Demo");
  // The same strip is looked at again after each page change below: rows are recoloured, not
  // rebuilt.
  const auto& [strip, label] = shell->sidebar_rows().at("Form Demo");
  EXPECT_EQ(strip_color(strip), QColor("#1a6fa8"));
  // indexOf gives -1 when the text is absent, so this asks only that white occurs somewhere in the
  // style.
  EXPECT_NE(label->styleSheet().indexOf("#ffffff"), -1);
  EXPECT_EQ(strip_color(shell->sidebar_rows().at("No Run").first), QColor("#1e2533"));
  EXPECT_TRUE(contains(labels_in(shell->shown_panel()), "Form Demo"));

  shell->click_title();  // the welcome page keeps the selection and the active tool
  EXPECT_TRUE(contains(labels_in(shell->shown_panel()), "Welcome to Corvalen Tools"));
  EXPECT_EQ(strip_color(strip), QColor("#1a6fa8"));
  EXPECT_EQ(shell->_get_active_name(), "Form Demo");

  shell->_show_about();  // About resets the rows, the active tool stays
  EXPECT_EQ(strip_color(strip), QColor("#1e2533"));
  EXPECT_EQ(shell->_get_active_name(), "Form Demo");
}

TEST_F(Shell, AFailingToolShowsItsHeaderAndTheError) {
  std::vector<std::string> records;
  set_log_sink([&](LogLevel, const std::string& r) { records.push_back(r); });
  // Opens a working tool first, so that there is an active name for the failed opening to leave
  // alone.
  shell->open_tool_row("Form Demo");
  shell->open_tool_row("Broken Build");
  // The sink refers to a local vector, so it is removed before the first ASSERT can leave the
  // function.
  set_log_sink({});
  const auto texts = labels_in(shell->shown_panel());
  EXPECT_EQ(texts.front(), "Broken Build");
  EXPECT_EQ(texts.back(), "Error loading tool:\nform exploded");
  EXPECT_EQ(shell->_get_active_name(), "Form Demo");
  // Highlight and active name part ways here: the failed tool's row is selected although the
  // active tool is still the earlier one.
  EXPECT_EQ(strip_color(shell->sidebar_rows().at("Broken Build").first), QColor("#1a6fa8"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0],
            "ERROR  shell.app_shell: Failed to open Broken Build: form exploded\nstd::runtime_error: form exploded");
  // Another tool still opens.
  shell->open_tool_row("Form Demo");
  EXPECT_EQ(labels_in(shell->shown_panel()).front(), "Form Demo");
}

TEST_F(Shell, AboutPageAndItsLinks) {
  shell->_show_about();
  const auto texts = labels_in(shell->shown_panel());
  EXPECT_TRUE(contains(texts, "About Corvalen Tools"));
  const std::string link_text = std::string("Bugs, comments or requests? Email: ") + MakerSettings::feedback_email();
  EXPECT_TRUE(contains(texts, link_text));
  QLabel* link = nullptr;
  for (auto* l : shell->shown_panel()->findChildren<QLabel*>()) {
    if (l->text().toStdString() == link_text) link = l;
  }
  // Guards the event below, which needs a real receiver.
  ASSERT_NE(link, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The press alone is sent, with no release, so the link has to react to the press. The address
  // ends up in the recorder instead of a mail program.
  QApplication::sendEvent(link, &press);
  ASSERT_EQ(recorder.desktop().opened_urls.size(), 1u);
  // The subject is percent-encoded as UTF-8: a space is %20 and the dash U+2014 becomes the three
  // bytes %E2%80%94, while the brackets stay as they are.
  EXPECT_EQ(recorder.desktop().opened_urls[0],
            std::string("mailto:") + MakerSettings::feedback_email() +
                "?subject=Corvalen%20Tools%20Feedback%20%E2%80%94%20Version%200.23%20(Beta)");
}

TEST(ShellWheel, UnitsRoundTowardMinusInfinity) {
  // The delta is divided by 120, rounded down and then negated; a positive result scrolls down. 60
  // gives 0.5, then 0, so nothing moves, but -60 gives -0.5, then -1, and so one full unit down.
  EXPECT_EQ(wheel_units(120), -1);
  EXPECT_EQ(wheel_units(-120), 1);
  EXPECT_EQ(wheel_units(240), -2);
  EXPECT_EQ(wheel_units(60), 0);
  EXPECT_EQ(wheel_units(-60), 1);
}

// Sends a wheel turn straight to the target with only an angle delta, no pixel delta. Callers pass
// a new timestamp each time, so that successive turns count as separate events.
void wheel(QWidget* target, int delta, quint64 timestamp) {
  QWheelEvent ev(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  ev.setTimestamp(timestamp);
  QApplication::sendEvent(target, &ev);
}

TEST_F(Shell, WheelAnywhereScrollsThePageOnceAndOpeningScrollsToTop) {
  shell->resize(900, 600);
  shell->show();
  shell->open_tool_row("Form Demo");
  auto* tall = new QWidget;
  tall->setFixedHeight(2000);  // make the page longer than the window
  ui::pack(shell->shown_panel(), tall, {0, 0, 0});
  // Lets the layout take in the tall widget; the scroll bar's range is not up to date before that.
  QApplication::processEvents();
  QScrollBar* bar = shell->content_area()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // One unit is a tenth of the visible height, in whole pixels: a viewport 555 high would give 55.
  const int step = shell->content_area()->viewport()->height() / 10;
  QLabel* some_label = shell->shown_panel()->findChildren<QLabel*>().front();
  wheel(some_label, -120, 1);  // one notch toward the user: one unit down
  EXPECT_EQ(bar->value(), step);
  wheel(shell->sidebar_title(), -240, 2);  // over the sidebar only the sidebar scrolls
  EXPECT_EQ(bar->value(), step);
  wheel(some_label, 60, 3);  // less than a notch up does not scroll
  EXPECT_EQ(bar->value(), step);
  shell->open_tool_row("No Run");
  // The bar stood at one step before the change of page, so 0 shows that it was moved back.
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(Shell, AboutRowHoversAndToolRowsShowTooltips) {
  shell->show();
  QWidget* about_strip = nullptr;
  for (auto* l : shell->sidebar_list()->findChildren<QLabel*>()) {
    // The label carries the text, but the strip around it takes the hover events and holds the
    // colour.
    if (l->text() == "  About") about_strip = l->parentWidget();
  }
  ASSERT_NE(about_strip, nullptr);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(about_strip, &enter);
  EXPECT_EQ(strip_color(about_strip), QColor("#2d3547"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(about_strip, &leave);
  EXPECT_EQ(strip_color(about_strip), QColor("#1e2533"));

  QLabel* row_label = shell->sidebar_rows().at("Form Demo").second;
  QApplication::sendEvent(row_label, &enter);
  bool tooltip_shown = false;
  // The tooltip is a window of its own and not a child of the shell, so it is looked for among the
  // top-level widgets by its text.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* l = qobject_cast<QLabel*>(w);
    if (l && l->isVisible() && l->text() == "Every kind of form row, for trying the framework.") tooltip_shown = true;
  }
  EXPECT_TRUE(tooltip_shown);
  // Ends the hover, so that the row is not left in that state when the window is destroyed.
  QApplication::sendEvent(row_label, &leave);
}

}  // namespace
}  // namespace corvalen
