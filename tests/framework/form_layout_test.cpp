// How forms and pages lay out: the row-label column, drop-downs wide enough
// for their options, report areas that scroll wide reports sideways, texts
// that wrap within a narrow window, pictures drawn for the screen.
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "shell/app_shell.h"
#include "support/test_support.h"
#include "widgets/ui.h"

namespace corvalen {
namespace {

using testing::ToolFixture;

// Rows of every kind with labels of every length, one far over 24 characters.
struct MixedLabelsTool : BaseTool {
  static constexpr const char* NAME = "Mixed Labels";
  using BaseTool::BaseTool;
  void build_ui() override {
    add_input("short", "X");
    add_input("long", "Transducer draft below the waterline", "", "m");
    add_dropdown("model", "Earth model", {"Spherical (WGS-84 mean radius)", "WGS-84 Ellipsoid"});
    add_file_picker("filepath", "Point file");
    // A row of the tool's own, asking for a narrower label.
    auto h = ValueHolder::text("1");
    auto* strip = new QWidget;
    auto* row = ui::row(strip);
    row->addWidget(make_row_label("Own row", 20));
    row->addWidget(make_entry(h, 10));
    row->addStretch(1);
    place(strip, {20, 4, 4}, ui::Anchor::Stretch);
    register_var("own", h, strip->findChild<QLineEdit*>());
    add_run_button();
    add_output_area(6);
  }
  void run() override { set_result("ok"); }
};

struct ShortLabelsTool : BaseTool {
  static constexpr const char* NAME = "Short Labels";
  using BaseTool::BaseTool;
  void build_ui() override {
    add_input("a", "Depth");
    add_input("b", "Speed");
  }
};

QLabel* label_of(QWidget* entry) {
  // The row label is the entry's left neighbour in its row.
  QLabel* found = nullptr;
  for (auto* l : entry->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (l->geometry().right() < entry->geometry().left() && (!found || l->x() > found->x())) found = l;
  }
  return found;
}

TEST(FormLabels, EntriesLineUpInOneColumnWideEnoughForTheLongestLabel) {
  ToolFixture<MixedLabelsTool> f;
  f.panel->resize(900, 700);
  f.panel->show();
  QApplication::processEvents();
  std::vector<QWidget*> fields;
  for (const char* key : {"short", "long", "model", "filepath", "own"}) fields.push_back(f.tool->widgets().at(key));
  const int column = fields.front()->mapTo(f.panel.get(), QPoint(0, 0)).x();
  for (QWidget* field : fields) {
    EXPECT_EQ(field->mapTo(f.panel.get(), QPoint(0, 0)).x(), column) << field->metaObject()->className();
    QLabel* label = label_of(field);
    ASSERT_NE(label, nullptr);
    // No label touches its entry: its text ends well before the entry starts.
    const int text_end = label->mapTo(f.panel.get(), QPoint(0, 0)).x() +
                         QFontMetrics(label->font()).horizontalAdvance(label->text());
    EXPECT_GE(column - text_end, 8) << label->text().toStdString();
  }
}

TEST(FormLabels, ColumnIsAtLeastTwentyFourCharacters) {
  ToolFixture<ShortLabelsTool> f;
  f.panel->show();
  QApplication::processEvents();
  QLabel* label = label_of(f.tool->widgets().at("a"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->width(), ui::chars_width(label->font(), 24));
  EXPECT_EQ(label_of(f.tool->widgets().at("b"))->width(), label->width());
}

TEST(FormDropdowns, ShowTheirLongestOptionWhole) {
  ToolFixture<MixedLabelsTool> f;
  auto* combo = qobject_cast<QComboBox*>(f.tool->widgets().at("model"));
  ASSERT_NE(combo, nullptr);
  f.panel->show();
  QApplication::processEvents();
  // The field of the closed drop-down (inside its frame, left of the arrow).
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.frame = true;
  option.currentText = QStringLiteral("Spherical (WGS-84 mean radius)");
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  EXPECT_GE(field.width(), combo->fontMetrics().horizontalAdvance(option.currentText)) << "field " << field.width();

  ToolFixture<ShortLabelsTool> g;
  auto* narrow = g.tool->make_dropdown(ValueHolder::text("A"), {"A", "B"});
  EXPECT_GE(narrow->width(), ui::chars_width(narrow->font(), 16));  // never under 16 characters
  delete narrow;
}

TEST(FormReport, WideReportsScrollSidewaysAndKeepTheirLines) {
  ToolFixture<MixedLabelsTool> f;
  f.panel->resize(700, 700);
  f.panel->show();
  auto* out = qobject_cast<QPlainTextEdit*>(f.tool->widgets().at(BaseTool::OUTPUT_KEY));
  ASSERT_NE(out, nullptr);
  std::string text;
  for (int i = 0; i < 6; ++i) text += (i ? "\n" : "") + std::string(300, static_cast<char>('a' + i));
  f.tool->set_result(text);
  QApplication::processEvents();
  EXPECT_EQ(out->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(out->document()->blockCount(), 6);
  EXPECT_EQ(out->document()->firstBlock().layout()->lineCount(), 1);  // a line stays one line
  EXPECT_GT(out->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(out->horizontalScrollBar()->isVisible());
  // All six lines still show above the sideways scrollbar.
  EXPECT_EQ(out->verticalScrollBar()->maximum(), 0);

  f.tool->set_result("short");
  QApplication::processEvents();
  EXPECT_FALSE(out->horizontalScrollBar()->isVisible());
}

// Every visible label of the panel ends inside the visible width.
void expect_nothing_cut_off(AppShell& shell, const std::string& page) {
  QApplication::processEvents();
  QWidget* viewport = shell.content_area()->viewport();
  EXPECT_EQ(shell.shown_panel()->width(), viewport->width()) << page;
  for (QLabel* l : shell.shown_panel()->findChildren<QLabel*>()) {
    if (!l->isVisible()) continue;
    const int right = l->mapTo(viewport, QPoint(l->width(), 0)).x();
    EXPECT_LE(right, viewport->width()) << page << ": " << l->text().left(40).toStdString();
    if (l->wordWrap()) EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().left(40).toStdString();
  }
}

TEST(PageWidth, WelcomeAboutAndEveryToolFitTheWindowAtEverySize) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
  // Which modules load, and that each does, is module_contract_test's concern.
  ASSERT_FALSE(registry.all_tools().empty());
  for (const QSize size : {QSize(900, 600), QSize(1100, 700), QSize(1600, 1000)}) {
    AppShell shell(registry, CORVALEN_BUILD_DIR);
    shell.resize(size);
    shell.show();
    const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
    expect_nothing_cut_off(shell, "welcome " + at);
    shell._show_about();
    expect_nothing_cut_off(shell, "about " + at);
    for (const ToolClass* tool : registry.all_tools()) {
      ASSERT_TRUE(shell.open_tool_row(tool->NAME()));
      expect_nothing_cut_off(shell, tool->NAME() + " " + at);
    }
  }
}

TEST(PageWidth, LongTextsWrapInsteadOfWideningThePage) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  registry.discover(std::string(CORVALEN_BUILD_DIR) + "/tools");
  AppShell shell(registry, CORVALEN_BUILD_DIR);
  shell.resize(900, 600);
  shell.show();
  shell._show_about();
  QApplication::processEvents();
  QLabel* disclaimer = nullptr;
  for (QLabel* l : shell.shown_panel()->findChildren<QLabel*>()) {
    if (l->text().startsWith(QStringLiteral("These tools are informational"))) disclaimer = l;
  }
  ASSERT_NE(disclaimer, nullptr);
  EXPECT_TRUE(disclaimer->wordWrap());
  EXPECT_LE(disclaimer->width(), 680);
  // Wider window: it wraps at its own 680 px, not wider.
  shell.resize(1600, 1000);
  QApplication::processEvents();
  EXPECT_LE(disclaimer->width(), 680);
  EXPECT_GT(disclaimer->width(), 600);
}

TEST(SidebarNote, WrapsWithinTheSidebar) {
  testing::DialogRecorder recorder;
  PluginRegistry registry;
  AppShell shell(registry, "/nonexistent");
  shell.show();
  QApplication::processEvents();
  QLabel* note = shell.sidebar_list()->findChildren<QLabel*>().front();
  EXPECT_LE(note->mapTo(shell.sidebar(), QPoint(note->width(), 0)).x(),
            shell.sidebar_area()->viewport()->width());
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  EXPECT_TRUE(note->text().endsWith(QStringLiteral(" files to tools/")));
}

TEST(Pictures, DrawnFromTheirSvgSourceAtThePixelRatio) {
  // The logo has its SVG source compiled in beside it.
  EXPECT_EQ(ui::svg_source_of(QStringLiteral(":/logo.png")), QStringLiteral(":/logo.svg"));
  EXPECT_EQ(ui::svg_source_of(QStringLiteral(":/diagrams/swath_width.jpg")), QStringLiteral(":/diagrams/swath_width.svg"));
  const QPixmap sharp = ui::load_picture(QStringLiteral(":/logo.png"), 0, 2.0);
  EXPECT_EQ(sharp.size(), QSize(560, 368));
  EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
  const QPixmap plain = ui::load_picture(QStringLiteral(":/logo.png"), 0, 1.0);
  EXPECT_EQ(plain.size(), QSize(280, 184));
  // Scaled down to a width limit in layout pixels, at any ratio.
  const QPixmap limited = ui::load_picture(QStringLiteral(":/logo.png"), 140, 2.0);
  EXPECT_EQ(limited.size(), QSize(280, 184));
  // Without an SVG source the image itself is used, at its own size.
  const QPixmap raster = ui::load_picture(QStringLiteral(":/ui/down-arrow.png"), 0, 2.0);
  EXPECT_EQ(raster.size(), QSize(10, 6));
  EXPECT_EQ(raster.devicePixelRatio(), 1.0);
  EXPECT_TRUE(ui::load_picture(QStringLiteral(":/no/such.png")).isNull());
  // A label shows the sharp picture at its layout size.
  QLabel* label = ui::image_label(sharp, "#ffffff");
  EXPECT_EQ(label->size(), QSize(280, 184));
  delete label;
}

}  // namespace
}  // namespace corvalen
