/*
 * Builds and drives the main window: a sidebar of tool rows beside a scrolling content area that
 * holds one panel at a time. A row click, a shortcut, a dropped file or the saved setting leads to
 * _open_tool, which creates a tool on first use, keeps it in tools_ and shows its panel through
 * show_panel. A panel is either a page, deleted when replaced, or a tool's form, parked hidden
 * with its scroll position; page_shown_ says which kind is up and has to stay in step with the
 * panel. An event filter on the whole application handles sidebar keys, the wheel and file drops
 * before the widgets see them. The layout must exist before the sidebar is filled, and the tools
 * must go before their widgets.
 */
#include "shell/app_shell.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QWindow>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "core/desktop.h"
#include "widgets/ui.h"

namespace corvalen {

using ui::Anchor;
using ui::qs;

namespace {

constexpr const char* kDivider = "#2d3547";
constexpr const char* kCaption = "#6a7a9a";

// The sidebar's keyboard focus mark: a dashed frame inside the row.
constexpr const char* kFocusMark = "#9ecbff";

// A sidebar label's colours, and its focus mark while it has the keyboard.
void paint_label(QLabel* label, const std::string& text, const std::string& background) {
  // The resting border has the background's own colour, so it can't be seen but takes its 1 px.
  // When focus turns it into a dashed line, the text doesn't move.
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; border: 1px solid %2; }"
                                      " QLabel:focus { border: 1px dashed %3; }")
                           .arg(qs(text), qs(background), QLatin1String(kFocusMark)));
}

std::string theme_color(const char* key) { return THEME.color(key, "#000000"); }

// %1 is the accent colour and %2 the content background; both are filled in by one arg call, so
// their order there matters. The focus rules take from the padding what they add to the border: a
// button has 1 + 5 px above its text at rest and 2 + 4 px with focus, so nothing jumps when Tab
// moves on.
QString style_sheet() {
  const QString accent = qs(theme_color("accent"));
  const QString content = qs(theme_color("content_bg"));
  return QStringLiteral(R"(
QLabel, QCheckBox, QRadioButton { color: #222222; }
QWidget[corvalenStyle="Header.TFrame"] { background-color: %2; }
QLineEdit {
  background-color: #ffffff; color: #222222;
  border: 1px solid #a9b3c1; border-radius: 0px; padding: 2px 3px;
  selection-background-color: %1;
}
QComboBox {
  background-color: #ffffff; color: #222222;
  border: 1px solid #a9b3c1; border-radius: 0px; padding: 2px 4px;
}
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: top right; width: 18px;
  border: none; border-left: 1px solid #d0d8e4;
}
QComboBox::down-arrow { image: url(:/ui/down-arrow.png); width: 10px; height: 6px; }
QPushButton {
  background-color: #e4e8ee; color: #222222;
  border: 1px solid #b4bdc9; border-radius: 0px; padding: 5px 10px;
}
QPushButton:hover, QToolButton[corvalenStyle="Toolbar.TButton"]:hover { background-color: #d7dde6; }
QPushButton:pressed, QToolButton[corvalenStyle="Toolbar.TButton"]:pressed { background-color: #c9d1dc; }
QPushButton:disabled, QToolButton[corvalenStyle="Toolbar.TButton"]:disabled {
  color: #9aa3ae; background-color: #eceff3; border-color: #d0d6de;
}
QToolButton[corvalenStyle="Toolbar.TButton"] {
  background-color: #e4e8ee; color: #222222;
  border: 1px solid #b4bdc9; border-radius: 0px; padding: 5px 10px;
}
QPushButton[corvalenStyle="Accent.TButton"] {
  background-color: %1; color: #ffffff;
  font-family: "Segoe UI"; font-size: 10pt; font-weight: bold;
  border: none; padding: 6px 14px;
}
QScrollBar:vertical { background: #e6eaf0; width: 13px; margin: 0px; border: none; }
QScrollBar::handle:vertical { background: #b4bfce; min-height: 28px; border-radius: 4px; margin: 2px 3px; }
QScrollBar::handle:vertical:hover { background: #94a2b6; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QScrollArea#sidebarCanvas QScrollBar:vertical { background: #1e2533; }
QScrollArea#sidebarCanvas QScrollBar::handle:vertical { background: #3a4560; }
QScrollArea#sidebarCanvas QScrollBar::handle:vertical:hover { background: #4a5675; }
QPushButton[corvalenStyle="Accent.TButton"]:pressed { background-color: #0f4a72; }
QPushButton[corvalenStyle="Accent.TButton"]:hover { background-color: #155d8e; }
QPushButton[corvalenStyle="Accent.TButton"]:disabled { background-color: #8fb3cf; color: #eef3f8; }
QLineEdit:focus { border: 2px solid %1; padding: 1px 2px; }
QComboBox:focus { border: 2px solid %1; padding: 1px 3px; }
QPushButton:focus, QToolButton[corvalenStyle="Toolbar.TButton"]:focus { border: 2px solid %1; padding: 4px 9px; }
QPushButton[corvalenStyle="Accent.TButton"]:focus { border: 2px solid #0b2f4a; padding: 4px 12px; }
QCheckBox:focus, QRadioButton:focus { background-color: #dce8f4; }
)")
      .arg(accent, content);
}

}  // namespace

// Turns a wheel delta into scroll steps, 120 to a notch, and flips the sign: Qt reports a turn
// away from the user as positive, while a scroll bar's value grows downwards. A delta of 120 gives
// -1 (up), -240 gives 2 (down).
int wheel_units(int delta) {
  return -static_cast<int>(std::floor(static_cast<double>(delta) / 120.0));
}

AppShell::AppShell(PluginRegistry& reg, const std::string& base_dir) : registry(reg), base_dir_(base_dir) {
  setWindowTitle(qs(std::string(APP_TITLE) + "  \u2014  " + VERSION));
  setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
  resize(START_WIDTH, START_HEIGHT);
  ui::set_background(this, theme_color("bg"));
  // A missing or unusable icon is skipped without a word.
  const QString icon_path = qs(base_dir_ + "/assets/corvalen.ico");
  if (QFileInfo::exists(icon_path)) {
    QIcon icon(icon_path);
    if (!icon.isNull()) setWindowIcon(icon);
  }
  // These calls build on each other: _populate_sidebar packs rows into the _sidebar_inner that
  // _build_layout makes, and the tool rows become keyboard stops after the title, which
  // _build_layout has added first.
  _apply_styles();
  _build_layout();
  _populate_sidebar();
  _show_welcome();
  // Comes after the start size is set, as it cuts both that size and the minimum down where the
  // screen has less room.
  fit_to_screen();
  // Files dropped anywhere on the window open in the tool that reads them.
  setAcceptDrops(true);
  // A filter on the application sees events for widgets at every depth, including those that tools
  // create later, so tools need no wheel or drop code of their own for the shell's sake.
  qApp->installEventFilter(this);
  // Ctrl+1 … Ctrl+9 open the first nine tools; Ctrl+PgDn / Ctrl+PgUp the
  // next and the previous one.
  for (int i = 0; i < 9; ++i) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)), this);
    connect(key, &QShortcut::activated, this, [this, i] {
      // Names are gathered in the same category order as the sidebar rows, so the number pressed
      // matches the row counted from the top.
      std::vector<std::string> names;
      for (const auto& [category, classes] : registry.by_category()) {
        for (const ToolClass* cls : classes) names.push_back(cls->NAME());
      }
      // The size test comes first and guards names[i]; with fewer tools than the digit, the key
      // does nothing. Stop 0 is the title, hence the + 1: Ctrl+3 has i = 2, opens names[2] and
      // focuses stop 3.
      if (static_cast<std::size_t>(i) < names.size() && open_tool_row(names[i])) {
        focus_stop(static_cast<std::size_t>(i) + 1);
      }
    });
  }
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated, this,
          [this] { step_tool(1); });
  connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated, this,
          [this] { step_tool(-1); });
}

AppShell::~AppShell() {
  // Goes first, so that events sent during the teardown don't reach eventFilter while the members
  // it reads are being emptied.
  qApp->removeEventFilter(this);
  // The tooltip is a window without a parent, so deleting the central widget would not take it
  // along.
  hide_tooltip();
  // Runs still working stop before their widgets go.
  _active_tool = nullptr;
  // The panels of these tools sit in the content area or under parking_, both below the central
  // widget, so they are still there while the tools are destroyed.
  tools_.clear();
  // The widgets go while the window's own members still live: their
  // handlers refer to them.
  delete takeCentralWidget();
}

void AppShell::_apply_styles() {
  // Style, font, palette and style sheet are set on the application, so dialogs and tooltips get
  // them as well as this window. QApplication takes ownership of the style object.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(THEME.font("font_ui", {"Segoe UI", 10}).qfont());
  // Starts from the palette in force once the style is set, so the roles not named below keep
  // their values.
  QPalette palette = QApplication::palette();
  const QColor content(qs(theme_color("content_bg")));
  palette.setColor(QPalette::Window, content);
  palette.setColor(QPalette::WindowText, QColor("#222222"));
  palette.setColor(QPalette::Base, QColor("#ffffff"));
  palette.setColor(QPalette::Text, QColor("#222222"));
  palette.setColor(QPalette::Button, QColor("#e4e8ee"));
  palette.setColor(QPalette::ButtonText, QColor("#222222"));
  palette.setColor(QPalette::Highlight, QColor(qs(theme_color("accent"))));
  palette.setColor(QPalette::HighlightedText, QColor("#ffffff"));
  palette.setColor(QPalette::PlaceholderText, QColor("#222222"));
  QApplication::setPalette(palette);
  qApp->setStyleSheet(style_sheet());
}

void AppShell::_build_layout() {
  // The central widget owns the sidebar, the content area and parking_; the destructor relies on
  // this to delete them in one go.
  auto* central = new QWidget;
  auto* h = new QHBoxLayout(central);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  setCentralWidget(central);

  // Sidebar: title row, divider, scrolling list.
  _sidebar = new QWidget;
  _sidebar->setFixedWidth(SIDEBAR_W);
  ui::set_background(_sidebar, theme_color("bg"));
  auto* side = new QVBoxLayout(_sidebar);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(0);

  _sidebar_title = new QLabel(QStringLiteral("\U0001F3E0  Corvalen Tools"));
  _sidebar_title->setFont(FontSpec("Segoe UI", 13, FontSpec::Bold).qfont());
  paint_label(_sidebar_title, "#ffffff", theme_color("bg"));
  _sidebar_title->setContentsMargins(13, 15, 13, 15);  // and the 1 px frame of the focus mark
  _sidebar_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _sidebar_title->setCursor(Qt::PointingHandCursor);
  ui::on_click(_sidebar_title, [this] { _show_welcome(); });
  _make_tooltip(_sidebar_title, "Home");
  // Must be the first add_stop call: the shortcuts and step_tool count on the title being stop 0
  // and the tools starting at stop 1.
  add_stop(_sidebar_title, [this] { _show_welcome(); });
  side->addWidget(_sidebar_title);

  auto* divider = ui::hrule(kDivider);
  side->addWidget(divider);

  _sidebar_canvas = new QScrollArea;
  _sidebar_canvas->setObjectName(QStringLiteral("sidebarCanvas"));
  _sidebar_canvas->setFrameShape(QFrame::NoFrame);
  _sidebar_canvas->setFocusPolicy(Qt::NoFocus);
  // The list keeps its own size instead of following the viewport, which is why _populate_sidebar
  // ends with adjustSize().
  _sidebar_canvas->setWidgetResizable(false);
  _sidebar_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scroll bar that is always there keeps the viewport's width the same whether or not the list
  // overflows.
  _sidebar_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  _sidebar_canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::set_background(_sidebar_canvas->viewport(), theme_color("bg"));
  ui::set_background(_sidebar_canvas, theme_color("bg"));
  _sidebar_inner = new QWidget;
  ui::set_background(_sidebar_inner, theme_color("bg"));
  ui::column(_sidebar_inner);
  _sidebar_canvas->setWidget(_sidebar_inner);
  _sidebar_canvas->viewport()->installEventFilter(this);
  // A row scrolled away from under a still pointer takes its tooltip along.
  connect(_sidebar_canvas->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hide_tooltip(); });
  side->addWidget(_sidebar_canvas, 1);
  h->addWidget(_sidebar);

  // Content: scrolling panel whose width follows the visible area.
  _content = new QWidget;
  ui::set_background(_content, theme_color("content_bg"));
  auto* content_layout = new QVBoxLayout(_content);
  content_layout->setContentsMargins(0, 0, 0, 0);
  _content_canvas = new QScrollArea;
  _content_canvas->setFrameShape(QFrame::NoFrame);
  _content_canvas->setFocusPolicy(Qt::NoFocus);
  // The opposite of the sidebar: the panel is resized with the viewport, so forms use the full
  // width and only the height scrolls.
  _content_canvas->setWidgetResizable(true);
  _content_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _content_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ui::set_background(_content_canvas->viewport(), theme_color("content_bg"));
  // Gives _tool_frame a valid panel from the start; settle_scroll and show_panel use it and the
  // area's widget.
  _tool_frame = new_panel();
  _content_canvas->setWidget(_tool_frame);
  _content_canvas->viewport()->installEventFilter(this);
  // Tools not shown wait here, hidden, with everything the user did in them.
  parking_ = new QWidget(central);
  // A child of a hidden widget isn't shown either, so a parked panel stays out of sight. parking_
  // is in no layout and takes no room.
  parking_->hide();
  connect(_content_canvas->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hide_tooltip(); });
  content_layout->addWidget(_content_canvas);
  h->addWidget(_content, 1);
}

void AppShell::_populate_sidebar() {
  // The registry's category order fixes the rows' order on screen, the stops' order for the arrow
  // keys and the numbering of the shortcuts.
  const auto categories = registry.by_category();
  if (categories.empty()) {
    // Wrapped within the sidebar (less its scrollbar and the note's margins).
    constexpr int kNoteWrap = SIDEBAR_W - 16 - 28;
    QLabel* note = ui::label("No tools found.\nAdd tool-module (.so, .dll or .dylib) files to tools/",
                             THEME.font("font_sidebar", {"Segoe UI", 10}), theme_color("muted"), kNoteWrap);
    ui::set_label_colors(note, theme_color("muted"), theme_color("bg"));
    note->setContentsMargins(14, 10, 14, 10);
    ui::wrap_label(note, kNoteWrap);
    ui::pack(_sidebar_inner, note, {0, 0, 0}, Anchor::West);
    _sidebar_inner->adjustSize();
    // Without tools there is no About row either; the title is then the only keyboard stop.
    return;
  }
  for (const auto& [category, classes] : categories) {
    auto* caption = new QLabel(QString::fromStdString(category).toUpper());
    caption->setFont(THEME.font("font_cat", {"Segoe UI", 8, FontSpec::Bold}).qfont());
    ui::set_label_colors(caption, kCaption, theme_color("bg"));
    caption->setContentsMargins(14, 0, 14, 0);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui::pack(_sidebar_inner, caption, {0, 14, 2}, Anchor::Stretch);
    for (const ToolClass* cls : classes) _add_sidebar_item(cls);
  }
  ui::pack(_sidebar_inner, ui::hrule(kDivider), {0, 20, 0}, Anchor::Stretch);
  // Added last, so it is the last stop: with 5 tools the title is 0, the tools are 1 to 5 and this
  // is 6, where the End key lands.
  _add_sidebar_action("About", [this] { _show_about(); });
  // The scroll area doesn't size this widget, so it has to take the size of its rows itself once
  // they are all in.
  _sidebar_inner->adjustSize();
}

namespace {

// A sidebar row: a strip covered by its label, and a busy mark at its end
// (empty while the tool is idle).
std::pair<QWidget*, QLabel*> make_row(const std::string& text, QLabel** mark = nullptr) {
  auto* strip = new QWidget;
  ui::set_background(strip, THEME.color("bg", "#1e2533"));
  strip->setCursor(Qt::PointingHandCursor);
  auto* layout = ui::row(strip);
  auto* label = new QLabel(qs("  " + text));
  // Plain text, so that a name containing markup characters is shown as it is written.
  label->setTextFormat(Qt::PlainText);
  label->setFont(THEME.font("font_sidebar", {"Segoe UI", 10}).qfont());
  label->setContentsMargins(9, 6, 9, 6);  // and the 1 px frame of the focus mark
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setCursor(Qt::PointingHandCursor);
  paint_label(label, THEME.color("sidebar_fg", "#c8d0e0"), THEME.color("bg", "#1e2533"));
  layout->addWidget(label, 1);
  if (mark != nullptr) {
    *mark = new QLabel;
    (*mark)->setTextFormat(Qt::PlainText);
    (*mark)->setFont(THEME.font("font_sidebar", {"Segoe UI", 10}).qfont());
    (*mark)->setStyleSheet(QStringLiteral("QLabel { color: #f0b429; background: transparent; }"));
    (*mark)->setContentsMargins(0, 0, 10, 0);
    (*mark)->setToolTip(QStringLiteral("Running"));
    // Added without stretch, after a label that has it, so the mark stays at the right end of the
    // row.
    layout->addWidget(*mark);
  }
  return {strip, label};
}

// Strip and label are both painted because the busy mark is transparent: the strip's colour shows
// behind it, next to the label's.
void paint_row(QWidget* strip, QLabel* label, const std::string& background, const std::string& text) {
  ui::set_background(strip, background);
  paint_label(label, text, background);
}

}  // namespace

void AppShell::_add_sidebar_item(const ToolClass* cls) {
  QLabel* mark = nullptr;
  auto [strip, label] = make_row(cls->NAME(), &mark);
  ui::pack(_sidebar_inner, strip, {0, 0, 0}, Anchor::Stretch);
  // Keyed by NAME, as is busy_marks_. If two tools share a NAME, the later row replaces the
  // earlier one in both maps, and open_tool_row picks its class to match.
  _sidebar_btns[cls->NAME()] = {strip, label};
  busy_marks_[cls->NAME()] = mark;
  const std::string name = cls->NAME();
  // A row whose label shows a tooltip keeps its colours: only the strip,
  // hidden beneath the label, takes the hover colour.
  const bool tooltip = !cls->DESCRIPTION().empty();
  auto paint = [this, name, tooltip, strip = strip, label = label](const char* colour_key) {
    // The active tool's row keeps its selection colour while the pointer passes over it.
    if (name == _get_active_name()) return;
    ui::set_background(strip, theme_color(colour_key));
    if (!tooltip) paint_label(label, theme_color("sidebar_fg"), theme_color(colour_key));
  };
  // cls is kept as a plain pointer, here and as the key of tools_, so the registry's classes must
  // outlive the window's use of them. The strip = strip form copies a structured binding, which a
  // C++17 lambda can't capture by its bare name.
  auto open = [this, cls, strip = strip, label = label] { _open_tool(cls, strip, label); };
  for (QWidget* w : {strip, static_cast<QWidget*>(label)}) {
    ui::on_click(w, open);
    ui::on_event(w, QEvent::Enter, [paint] { paint("sidebar_hover"); });
    ui::on_event(w, QEvent::Leave, [paint] { paint("bg"); });
  }
  // A tooltip takes over the label's enter and leave handlers.
  if (tooltip) _make_tooltip(label, cls->DESCRIPTION());
  // The label is the stop, not the strip: the focus frame is styled for QLabel, and eventFilter
  // looks for a QLabel.
  add_stop(label, open);
}

// An action row opens a page or the like and is never the selected one. It isn't entered in
// _sidebar_btns, so hovering repaints it without a check and reset_rows leaves it alone.
void AppShell::_add_sidebar_action(const std::string& text, std::function<void()> action) {
  auto [strip, label] = make_row(text);
  ui::pack(_sidebar_inner, strip, {0, 0, 0}, Anchor::Stretch);
  for (QWidget* w : {strip, static_cast<QWidget*>(label)}) {
    ui::on_click(w, action);
    ui::on_event(w, QEvent::Enter, [this, strip = strip, label = label] {
      paint_row(strip, label, theme_color("sidebar_hover"), theme_color("sidebar_fg"));
    });
    ui::on_event(w, QEvent::Leave, [this, strip = strip, label = label] {
      paint_row(strip, label, theme_color("bg"), theme_color("sidebar_fg"));
    });
  }
  add_stop(label, action);
}

void AppShell::add_stop(QLabel* label, std::function<void()> action) {
  // One stop of the sidebar is in the Tab chain at a time (the one the
  // keyboard was on last); the arrows move between them.
  label->setFocusPolicy(stops_.empty() ? Qt::StrongFocus : Qt::ClickFocus);
  // The order of the add_stop calls is the order the arrows follow, so stops must be added from
  // top to bottom. Both containers are filled together: eventFilter tests membership in
  // stop_actions_, and handle_sidebar_key then expects to find the label in stops_.
  stops_.push_back(label);
  stop_actions_[label] = std::move(action);
}

// Scrolls the sidebar to a stop, up or down only: the rows are a few pixels
// wider than the viewport, and a sideways scroll would shift every row.
void AppShell::show_sidebar_stop(QLabel* stop) {
  // The title sits above the scrolling list, so there is nothing to scroll for it.
  if (!_sidebar_inner->isAncestorOf(stop)) return;
  _sidebar_canvas->ensureWidgetVisible(stop, 0, 0);
  _sidebar_canvas->horizontalScrollBar()->setValue(0);
}

void AppShell::focus_stop(std::size_t index) {
  // Callers may pass one past the end: Down on the last stop asks for stops_.size() and stays
  // where it is.
  if (index >= stops_.size()) return;
  // Makes this stop the single one that Tab reaches. eventFilter does the same on FocusIn, but
  // setFocus brings no such event if the label has the focus already or the window isn't active.
  for (QLabel* stop : stops_) stop->setFocusPolicy(Qt::ClickFocus);
  QLabel* stop = stops_[index];
  stop->setFocusPolicy(Qt::StrongFocus);
  stop->setFocus(Qt::OtherFocusReason);
  show_sidebar_stop(stop);
}

bool AppShell::handle_sidebar_key(QLabel* stop, QKeyEvent* key) {
  // Combinations with Ctrl, Alt or Meta are passed on. Shift isn't in the mask, so Shift+Down
  // moves like Down.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // The search succeeds because the caller has checked that the label has an action, and add_stop
  // records both.
  const auto it = std::find(stops_.begin(), stops_.end(), stop);
  const auto index = static_cast<std::size_t>(it - stops_.begin());
  switch (key->key()) {
    case Qt::Key_Up:
      // The index is unsigned, so the first stop is tested for before subtracting. The key counts
      // as handled even when there is nowhere to go.
      if (index > 0) focus_stop(index - 1);
      return true;
    case Qt::Key_Down:
      focus_stop(index + 1);
      return true;
    case Qt::Key_Home:
      focus_stop(0);
      return true;
    case Qt::Key_End:
      focus_stop(stops_.size() - 1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
      // A copy, so that the function being run stays alive even if the map entry changes
      // meanwhile.
      const auto action = stop_actions_.at(stop);  // the action may rebuild the sidebar's pages
      action();
      // Opening a tool or page may move the focus; bringing it back lets the user go on with the
      // arrows.
      focus_stop(index);
      return true;
    }
    default:
      // Tab and other keys keep their usual meaning.
      return false;
  }
}

// Opens the tool before or after the shown one, wrapping round at both ends, with the names in
// sidebar order.
void AppShell::step_tool(int step) {
  std::vector<std::string> names;
  for (const auto& [category, classes] : registry.by_category()) {
    for (const ToolClass* cls : classes) names.push_back(cls->NAME());
  }
  if (names.empty()) return;
  const auto at = std::find(names.begin(), names.end(), shown_tool_);
  const int n = static_cast<int>(names.size());
  // On a page shown_tool_ is empty and isn't found, so a step forward starts at the first tool and
  // a step back at the last. Adding n keeps the sum from going negative, as % would keep the sign:
  // with 5 tools, back from 0 gives (0 - 1 + 5) % 5 = 4, and on from 4 gives (4 + 1 + 5) % 5 = 0.
  int next = at == names.end() ? (step > 0 ? 0 : n - 1) : (static_cast<int>(at - names.begin()) + step + n) % n;
  if (open_tool_row(names[static_cast<std::size_t>(next)])) focus_stop(static_cast<std::size_t>(next) + 1);
}

// Called by a tool when its busy state changes, whether its panel is shown or parked. The callback
// is set before the tool is stored in tools_, so a call that comes too early finds nothing and
// returns.
void AppShell::mark_busy(const ToolClass* cls) {
  const auto tool = tools_.find(cls);
  const auto mark = busy_marks_.find(cls->NAME());
  if (tool == tools_.end() || mark == busy_marks_.end() || mark->second == nullptr) return;
  mark->second->setText(tool->second->busy() ? QStringLiteral("●") : QString());
}

void AppShell::reset_rows() {
  for (auto& [name, row] : _sidebar_btns) paint_row(row.first, row.second, theme_color("bg"), theme_color("sidebar_fg"));
}

// The panel has no parent yet; it gets an owner when the caller hands it to the scroll area
// through setWidget.
QWidget* AppShell::new_panel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("toolFrame"));
  ui::set_background(panel, theme_color("content_bg"));
  ui::column(panel);
  return panel;
}

void AppShell::settle_scroll(int value) {
  // The scroll range follows the panel's layout: let it settle first.
  if (_tool_frame->layout() != nullptr) _tool_frame->layout()->activate();
  // Layout requests still waiting in the queue are delivered now. A scroll bar cuts a value to its
  // present range: asked for 800 while the maximum is still 300, it would stop at 300.
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  _content_canvas->verticalScrollBar()->setValue(value);
}

// Puts a panel into the content area and scrolls it to the given place. is_page describes the new
// panel and decides what happens to it at the next swap. If the panel is already up, only the
// scrolling is done.
void AppShell::show_panel(QWidget* panel, bool is_page, int scroll) {
  hide_tooltip();
  QWidget* old = _content_canvas->widget();
  if (old != panel) {
    if (old != nullptr) {
      // Read while the old panel is still in place, as the range changes with the panel.
      const int at = _content_canvas->verticalScrollBar()->value();
      // Takes the old panel out without deleting it; setWidget would otherwise delete it, and with
      // it a form the user has filled in.
      _content_canvas->takeWidget();
      // Still tells about the old panel here, so it must not be updated before this branch is
      // done.
      if (page_shown_) {
        delete old;
      } else {
        // _open_tool reads this back when the tool is opened again.
        scroll_of_[old] = at;
        old->hide();
        old->setParent(parking_);
      }
    }
    page_shown_ = is_page;
    _content_canvas->setWidget(panel);
    _tool_frame = panel;
    panel->show();
  }
  settle_scroll(scroll);
}

// Puts up an empty page for new content. The old scroll value is kept in page_scroll_ because the
// new page is still empty and may have no range to hold it. _active_tool is left as it is.
void AppShell::clear_panel() {
  shown_tool_.clear();
  page_scroll_ = _content_canvas->verticalScrollBar()->value();
  show_panel(new_panel(), true, page_scroll_);
}

// _active_tool can still be set while a page covers the content area, so code that means the tool
// on screen should ask here.
BaseTool* AppShell::shown_tool() const { return page_shown_ ? nullptr : _active_tool; }

// The pointers are borrowed: tools_ owns the tools, and they are valid as long as their entries
// are.
std::vector<BaseTool*> AppShell::open_tools() const {
  std::vector<BaseTool*> out;
  for (const auto& [cls, tool] : tools_) out.push_back(tool.get());
  return out;
}

bool AppShell::any_busy() const {
  return std::any_of(tools_.begin(), tools_.end(), [](const auto& t) { return t.second->busy(); });
}

// Selects the row, then either brings back the kept tool or builds a new one. A tool is created
// once per class and lives until the window goes, so its input and results survive a change of
// tool.
void AppShell::_open_tool(const ToolClass* cls, QWidget* strip, QLabel* label) {
  reset_rows();
  paint_row(strip, label, theme_color("sidebar_sel"), "#ffffff");
  // A tool opened before comes back as it was left, scrolled where it was.
  if (const auto kept = tools_.find(cls); kept != tools_.end()) {
    BaseTool* tool = kept->second.get();
    const auto at = scroll_of_.find(tool->panel());
    // A position is on record only once the panel has been parked; without one it opens at the
    // top.
    show_panel(tool->panel(), false, at != scroll_of_.end() ? at->second : 0);
    _active_tool = tool;
    shown_tool_ = cls->NAME();
    return;
  }
  // A new one opens at the top of its page.
  shown_tool_.clear();
  QWidget* panel = new_panel();
  // Shown as a page at first. If create throws, the half-built panel is deleted at the next swap
  // instead of being parked.
  show_panel(panel, true, 0);
  try {
    std::unique_ptr<BaseTool> tool = cls->create(panel, THEME);
    BaseTool* t = tool.get();
    t->on_busy_changed([this, cls] { mark_busy(cls); });
    // Moving the unique_ptr doesn't move the tool, so t stays valid. From here on tools_ owns it.
    tools_[cls] = std::move(tool);
    // Only now does the panel count as a tool's form. Left true, the next show_panel would delete
    // the panel under a tool still held in tools_.
    page_shown_ = false;
    _active_tool = t;
    shown_tool_ = cls->NAME();
    settle_scroll(0);
  } catch (...) {
    // The panel stays a page: the next click tries again.
    const std::string message = current_exception_message();
    log_.error("Failed to open " + cls->NAME() + ": " + message, describe_current_exception());
    auto* error = new QLabel(qs("Error loading tool:\n" + message));
    // An error message may contain < or &, which must not be read as rich text.
    error->setTextFormat(Qt::PlainText);
    error->setFont(FontSpec("Consolas", 10).qfont());
    ui::set_label_colors(error, "red", theme_color("content_bg"));
    error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui::pack(_tool_frame, error, {20, 20, 20}, Anchor::West);
  }
}

// Empty without an active tool, so the hover code then treats the rows alike.
std::string AppShell::_get_active_name() const { return _active_tool ? _active_tool->name() : std::string(); }

void AppShell::_make_tooltip(QWidget* widget, const std::string& text) {
  const QString qtext = qs(text);
  ui::on_event(widget, QEvent::Enter, [this, widget, qtext] {
    // Showing a window can bring the pointer's widget another enter event:
    // its tooltip is already up.
    if (tooltip_ && tooltip_owner_ == widget) return;
    hide_tooltip();
    // A window of its own, so it can reach beyond the sidebar. It has no parent to delete it;
    // closing it through hide_tooltip does, by WA_DeleteOnClose.
    auto* window = new QLabel(qtext, nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setTextFormat(Qt::PlainText);
    window->setFont(FontSpec("Segoe UI", 9).qfont());
    window->setStyleSheet(QStringLiteral(
        "QLabel { background-color: #fffde7; color: #222222; border: 1px solid #222222; padding: 4px 6px; }"));
    // Lines wrap at 220 px of text; a shorter text keeps its own width, so
    // that no word is cut or pushed onto a line of its own.
    constexpr int kWrap = 220;
    const QFontMetricsF fm(window->font());
    qreal natural = 0;
    // The width of the widest line counts, as the text may hold line breaks.
    for (const QString& line : qtext.split(QLatin1Char('\n'))) natural = std::max(natural, fm.horizontalAdvance(line));
    // Applies the style sheet first, so that the sizes asked for below include its padding and
    // border.
    window->ensurePolished();
    if (natural > kWrap) {
      window->setWordWrap(true);
      // 14 is the padding and border at both sides, 2 × (6 + 1). A wrapped text gets a window 234
      // px wide and the height its lines need at that width.
      window->setFixedWidth(kWrap + 14);
      window->setFixedHeight(window->heightForWidth(kWrap + 14));
    } else {
      window->adjustSize();
      // The same 14 and one spare pixel against rounding: a text of 150.2 px is rounded up to 151
      // and gets at least 166 px.
      window->resize(std::max(window->width(), static_cast<int>(std::ceil(natural)) + 15), window->height());
    }
    window->move(widget->mapToGlobal(QPoint(widget->width() + 4, 0)));
    tooltip_ = window;
    tooltip_owner_ = widget;
    window->show();
  });
  ui::on_event(widget, QEvent::Leave, [this] { hide_tooltip(); });
}

// Can be called with no tooltip up. The members are cleared before close(), so that an enter or
// leave event caused by the closing finds no tooltip on record.
void AppShell::hide_tooltip() {
  QWidget* shown = tooltip_;
  tooltip_ = nullptr;
  tooltip_owner_ = nullptr;
  if (shown != nullptr) shown->close();
}

void AppShell::scroll_units(QScrollArea* area, int units) {
  if (units == 0) return;
  QScrollBar* bar = area->verticalScrollBar();
  // A notch moves a tenth of the visible height, at least 1 px: with 650 px in view, two units
  // down add 130. The bar itself stops at its ends.
  const int step = std::max(1, area->viewport()->height() / 10);
  bar->setValue(bar->value() + units * step);
}

namespace {

// A scrolling area between widget and stop that scrolls sideways.
bool scrolls_sideways(QWidget* widget, const QWidget* stop) {
  for (QWidget* w = widget; w != nullptr && w != stop; w = w->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (area != nullptr && area->horizontalScrollBar()->maximum() > 0) return true;
  }
  return false;
}

}  // namespace

// Returns true to swallow the event and false to let the widget under the pointer have it.
bool AppShell::handle_wheel(QWidget* widget, QWheelEvent* wheel) {
  // One notch, one action. Over the sidebar the list scrolls, alone.
  if (widget == _sidebar || _sidebar->isAncestorOf(widget)) {
    scroll_units(_sidebar_canvas, wheel_units(wheel->angleDelta().y()));
    return true;
  }
  // Neither sidebar nor content: the event goes its normal way.
  if (widget != _content && !_content->isAncestorOf(widget)) return false;
  // Ctrl + wheel over a zoomable view zooms it; the page stays.
  if ((wheel->modifiers() & Qt::ControlModifier) && ui::wheel_claimed(widget)) return false;
  // Sideways: a wide report scrolls; nothing else takes it (a tab bar
  // would switch tabs).
  if (wheel->angleDelta().y() == 0) return !scrolls_sideways(widget, _content_canvas);
  // Everything else scrolls the page, and nothing under the pointer
  // (report areas, drop-downs, tab bars) acts on it besides.
  scroll_units(_content_canvas, wheel_units(wheel->angleDelta().y()));
  return true;
}

// Serves drag enter, drag move and drop alike; their event classes all derive from QDropEvent, so
// the cast holds. The answer has to be the same for each, since Qt delivers a drop only where the
// drag was accepted.
bool AppShell::handle_drop(QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);
  const QMimeData* data = drop->mimeData();
  std::vector<std::string> files;
  if (data != nullptr && data->hasUrls()) {
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    }
  }
  if (files.empty()) return false;  // text and the like: the widget's own business
  // The first file decides which tool is meant; open_files sorts the rest later.
  const ToolClass* cls = registry.tool_for_file(files.front());
  if (cls == nullptr) return false;
  // A tool whose run works keeps its files.
  if (const auto kept = tools_.find(cls); kept != tools_.end() && kept->second->busy()) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop) {
    // After the drop has ended: the run and its dialogs are no part of it.
    QMetaObject::invokeMethod(this, [this, files] { open_files(files); }, Qt::QueuedConnection);
  }
  return true;
}

bool AppShell::eventFilter(QObject* watched, QEvent* event) {
  // The event type is looked at first, as the filter sees the whole application's events and most
  // need nothing from it.
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::FocusIn) {
    auto* stop = qobject_cast<QLabel*>(watched);
    if (stop == nullptr || stop_actions_.count(stop) == 0) return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress) return handle_sidebar_key(stop, static_cast<QKeyEvent*>(event));
    // The stop the keyboard reached last is the one Tab comes back to.
    for (QLabel* other : stops_) other->setFocusPolicy(other == stop ? Qt::StrongFocus : Qt::ClickFocus);
    show_sidebar_stop(stop);
    // The label still has to receive the event itself to draw its focus frame.
    return false;
  }
  if (type != QEvent::Wheel && type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QMainWindow::eventFilter(watched, event);
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // Dialogs and other windows keep their own wheel and drop handling.
  if (widget == nullptr || widget->window() != this) return false;
  if (type == QEvent::Wheel) return handle_wheel(widget, static_cast<QWheelEvent*>(event));
  return handle_drop(event);
}

void AppShell::closeEvent(QCloseEvent* event) {
  hide_tooltip();
  if (any_busy()) {
    if (!desktop().ask_yes_no(this, APP_TITLE, "An analysis is still running. Stop it and quit?", "Stop and Quit",
                              "Keep Running")) {
      event->ignore();
      // Leaves before anything is stopped or saved, so the window and its runs go on as they were.
      return;
    }
    for (auto& [cls, tool] : tools_) tool->stop_background();
  }
  // Saved once it is certain that the window closes.
  save_state();
  QMainWindow::closeEvent(event);
}

void AppShell::save_state() {
  // The geometry is binary, so it is stored as Base64 text; restore_state decodes it.
  desktop().write_setting("window/geometry", saveGeometry().toBase64().toStdString());
  // Empty while a page is shown, in which case the next start opens no tool.
  desktop().write_setting("window/tool", shown_tool_);
}

// A setting that isn't there changes nothing, and a saved name without a row is ignored by
// open_tool_row, so the welcome page stays.
void AppShell::restore_state() {
  if (const auto geometry = desktop().read_setting("window/geometry")) {
    restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
    // Saved on another screen, or at another scale: it still fits this one.
    fit_to_screen();
  }
  const std::string tool = desktop().read_setting("window/tool").value_or(std::string());
  if (!tool.empty()) open_tool_row(tool);
}

// Cuts the window down to the screen's free area and, if it has a position of its own, moves it
// inside. It never makes the window larger.
void AppShell::fit_to_screen() {
  QScreen* screen = this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // The window manager's frame: known once shown, else a usual one.
  QMargins frame(8, 32, 8, 8);
  // Equal rectangles mean that no frame is known yet, so the assumed margins stay.
  if (isVisible() && frameGeometry() != geometry()) {
    const QRect f = frameGeometry();
    const QRect g = geometry();
    frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  // The room left for the window's inside: a free area of 1366 × 768 with the assumed frame leaves
  // 1350 × 728.
  const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                   std::max(1, area.height() - frame.top() - frame.bottom()));
  // The minimum goes down before the resize, which could not get below it otherwise.
  setMinimumSize(std::min(MIN_WIDTH, room.width()), std::min(MIN_HEIGHT, room.height()));
  if (!isMaximized() && !isFullScreen()) {
    resize(std::min(width(), room.width()), std::min(height(), room.height()));
  }
  // A place of its own (restored): the whole frame, title bar first, on screen.
  if (testAttribute(Qt::WA_Moved) && !isMaximized() && !isFullScreen()) {
    const int outer_w = width() + frame.left() + frame.right();
    const int outer_h = height() + frame.top() + frame.bottom();
    // QRect::right() is the last pixel inside, hence the + 1: with a free area from 0 to 1365 and
    // an outer width of 1016, x ends up between 0 and 350. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp requires, and puts a window that is too
    // wide at the left edge.
    const int x = std::clamp(frameGeometry().x(), area.left(), std::max(area.left(), area.right() + 1 - outer_w));
    const int y = std::clamp(frameGeometry().y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer_h));
    // For a window move() places the frame's corner, which is why x and y come from
    // frameGeometry().
    move(x, y);
  }
}

bool AppShell::open_file(const std::string& path) { return open_files({path}); }

// Returns true once the tool has taken the files, even if some were left out; false for an empty
// list, a file no tool opens, a tool that didn't load or one that refuses the files.
bool AppShell::open_files(const std::vector<std::string>& paths) {
  if (paths.empty()) return false;
  const auto tools = registry.all_tools();
  const ToolClass* cls = tool_for_file(tools, paths.front());
  if (cls == nullptr) {
    log_.warning("No tool opens " + paths.front());
    return false;
  }
  // Files of mixed kinds: the first file's kind opens, with every file of
  // that kind; the rest are named, so that none goes missing unnoticed.
  std::vector<std::string> taken;
  std::vector<std::string> other_kind;
  for (const auto& path : paths) (tool_for_file(tools, path) == cls ? taken : other_kind).push_back(path);
  // open_tool_row returns true even if the tool failed to load and an error page is up;
  // shown_tool() is null then, so the files don't go to a tool opened earlier.
  if (!open_tool_row(cls->NAME()) || shown_tool() == nullptr || shown_tool()->name() != cls->NAME()) return false;
  BaseTool& tool = *_active_tool;
  std::vector<std::string> one_at_a_time;
  if (!tool.takes_several_files() && taken.size() > 1) {
    // The rest is copied before the list is cut: of three files a tool that takes one gets the
    // first, and the other two are named in the message.
    one_at_a_time.assign(taken.begin() + 1, taken.end());
    taken.resize(1);
  }
  // A refusal ends here, without the note about files left out.
  if (!tool.open_files(taken)) return false;
  std::string message;
  // Adds a heading and its files, one to a line, with a blank line between two groups; an empty
  // group adds nothing.
  auto list = [&message](const std::string& heading, const std::vector<std::string>& files) {
    if (files.empty()) return;
    message += (message.empty() ? "" : "\n\n") + heading;
    for (const auto& f : files) message += "\n" + f;
  };
  list("Left out, as they are not files the " + cls->NAME() + " opens:", other_kind);
  list("Left out, as the " + cls->NAME() + " opens one file at a time:", one_at_a_time);
  // The tool shown may have changed while the run's dialogs were up.
  if (!message.empty() && _active_tool == &tool) tool.show_info(message);
  return true;
}

// Opens a tool by its NAME as a click on its row would. False means that there is no such row or
// class; true means that _open_tool ran, not that the tool loaded.
bool AppShell::open_tool_row(const std::string& name) {
  auto it = _sidebar_btns.find(name);
  if (it == _sidebar_btns.end()) return false;
  for (const ToolClass* cls : registry.all_tools()) {
    if (cls->NAME() == name) {
      // The row made last for this NAME is the one in _sidebar_btns.
      const ToolClass* chosen = cls;
      for (const ToolClass* c : registry.all_tools()) {
        if (c->NAME() == name) chosen = c;
      }
      _open_tool(chosen, it->second.first, it->second.second);
      return true;
    }
  }
  return false;
}

void AppShell::click_title() { _show_welcome(); }

}  // namespace corvalen
