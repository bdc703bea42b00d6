/*
 * Builds a tool's form from labelled rows, buttons and a report area, and runs the tool from it.
 * Each field keeps its value in a holder in _vars, which the getters read and check. A click,
 * Enter or an opened file ends in an action button's click, which calls _safe_run and through it
 * run(); what run() throws becomes a message in show_failure. Reports go to the output area, with
 * their exact bytes kept beside it for saving. The frame must exist before the builders are
 * called, and the output area before report actions are added.
 */
#include "base_tool.h"

#include <QAction>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QKeySequence>
#include <QShortcut>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "core/file_outcome.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/save_file.h"
#include "core/text.h"

namespace corvalen {

using ui::Anchor;
using ui::Pad;
using ui::qs;

namespace {

// Least widths in characters: a drop-down grows beyond its own when an option is longer.
constexpr int kDropdownChars = 16;
constexpr int kPickerChars = 30;
constexpr int kUnitGap = 6;

// Entries and drop-downs are sized in characters of their font, plus their frame.
constexpr int kEntryFrame = 8;
constexpr int kDropdownFrame = 30;
// Least space between a row label's text and its entry.
constexpr int kLabelGap = 10;
// The label column is at least this many characters wide, however short the labels are.
constexpr int kLabelChars = 24;
constexpr int kUnitWrap = 1000;

// u8string() gives UTF-8 on every platform but in char8_t, so the bytes are copied into a plain
// string.
std::string utf8_of(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Set on the frame while an entry's Enter runs the tool, so that the same key
// press, passed on to the frame, does not run it again.
constexpr const char* kEnterTaken = "corvalenEnterTaken";

// Enter that no control of the form took: a focused push button presses
// itself, anything else on the form (drop-down, checkbox, radio button)
// runs the tool. Entries run it themselves; report areas keep it.
class EnterKey : public QObject {
 public:
  // The frame is the parent, so it deletes the filter along with itself.
  EnterKey(QWidget* frame, BaseTool* tool) : QObject(frame), frame_(frame), tool_(tool) {
    frame->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning false passes the event on as usual; returning true ends it here.
    if (watched != frame_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Enter on the number pad carries KeypadModifier, which is ignored. With Ctrl, Shift or Alt
    // held the key is left alone.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // An entry of the form ran the tool already (make_entry).
    if (frame_->property(kEnterTaken).toBool()) {
      // The mark is good for one key press: cleared here, it lets the next Enter through to the
      // code below.
      frame_->setProperty(kEnterTaken, false);
      return true;
    }
    QWidget* focus = QApplication::focusWidget();
    // The focus may be nowhere or in another window; the frame's own last focused child is used
    // then.
    if (focus == nullptr || !frame_->isAncestorOf(focus)) focus = frame_->focusWidget();
    if (focus != nullptr && frame_->isAncestorOf(focus)) {
      if (qobject_cast<QLineEdit*>(focus) != nullptr) return false;
      if (qobject_cast<QAbstractScrollArea*>(focus) != nullptr) return false;
      auto* button = qobject_cast<QAbstractButton*>(focus);
      // Checkboxes and radio buttons are QAbstractButtons too. Being checkable, they go on to
      // press_action below instead of being clicked.
      if (button != nullptr && !button->isCheckable()) {
        // A disabled button still takes the key, so Enter on it does not run the tool by another
        // way.
        if (button->isEnabled()) button->click();
        return true;
      }
    }
    tool_->press_action();
    return true;
  }

 private:
  QWidget* frame_;
  BaseTool* tool_;
};

}  // namespace

// No pointer is kept, because the frame owns the filter. Call it once the frame exists, and once
// per frame, since each call adds a filter.
void BaseTool::install_enter_key() { new EnterKey(frame, this); }

// A tool must override this one and run(). The defaults throw, and a throw from run() reaches the
// user through _safe_run as an unexpected error.
void BaseTool::build_ui() { throw std::logic_error(name() + ": build_ui() not implemented"); }

void BaseTool::run() { throw std::logic_error(name() + ": run() not implemented"); }

QWidget* BaseTool::place(QWidget* w, Pad pad, Anchor anchor, QWidget* before) {
  return ui::pack(frame, w, pad, anchor, before);
}

namespace {

// The property of a field's widget holding the label the user sees beside it.
constexpr const char* kFieldLabel = "corvalenFieldLabel";

// "Receive Beamwidth" of a label "Receive Beamwidth:".
QString shown_label(const QString& text) {
  // Trimmed again after the colons are gone, because a space may stand before them: "Depth : "
  // gives "Depth".
  QString t = text.trimmed();
  while (t.endsWith(QLatin1Char(':'))) t.chop(1);
  return t.trimmed();
}

}  // namespace

// Registering a key again replaces its holder and widget. Without a widget any earlier one is
// forgotten, so messages cannot name a field by a widget that no longer belongs to it.
void BaseTool::register_var(const std::string& key, Holder h, QWidget* widget) {
  _vars[key] = std::move(h);
  if (widget != nullptr) {
    _widgets[key] = widget;
    // Messages name a field by its row label: the one made last in the
    // widget's own row (a checkbox by its own text).
    for (auto it = row_labels_.rbegin(); it != row_labels_.rend(); ++it) {
      // The label is found by a shared parent, so the widget must already sit in its row when it
      // is registered. Labels deleted since they were made read as null and are passed over.
      if (!it->isNull() && (*it)->parentWidget() == widget->parentWidget()) {
        widget->setProperty(kFieldLabel, shown_label((*it)->text()));
        break;
      }
    }
  } else {
    _widgets.erase(key);
  }
}

// Sets the name that messages use, in place of the row label. A key without a widget has nowhere
// to keep it, so nothing happens then.
void BaseTool::set_field_name(const std::string& key, std::string_view name) {
  const auto it = _widgets.find(key);
  if (it != _widgets.end() && it->second != nullptr) it->second->setProperty(kFieldLabel, qs(name));
}

std::string BaseTool::field_name(const std::string& key) const {
  const auto it = _widgets.find(key);
  if (it != _widgets.end() && it->second != nullptr) {
    const QString label = it->second->property(kFieldLabel).toString();
    if (!label.isEmpty()) return label.toStdString();
  }
  // Radio groups are registered without a widget, and other fields may have no label; both are
  // named by their quoted key.
  return "'" + key + "'";
}

// All the buttons share one holder, each standing for its own value, so the group reads as a
// single text field. The buttons go into container, or into the frame when none is given.
std::vector<QRadioButton*> BaseTool::add_radio_group(
    const std::string& key, const std::vector<std::pair<std::string, std::string>>& options,
    std::string_view default_value, ui::Pad pad, QWidget* container) {
  auto h = ValueHolder::text(std::string(default_value));
  register_var(key, h);
  std::vector<QRadioButton*> buttons;
  for (const auto& [label, value] : options) {
    QRadioButton* b = ui::radio_button(h, label, value);
    ui::pack(container != nullptr ? container : frame, b, pad, Anchor::West);
    buttons.push_back(b);
  }
  return buttons;
}

QLabel* BaseTool::make_row_label(std::string_view text, int chars) {
  auto* l = new QLabel(qs(text));
  l->setTextFormat(Qt::PlainText);
  // Wide enough on its own until the form is built and the column is set.
  l->setMinimumWidth(ui::chars_width(l->font(), chars));
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The label and its character count must be added together: _align_row_labels reads both lists
  // by the same index.
  row_labels_.emplace_back(l);
  row_label_chars_.push_back(chars);
  return l;
}

// Makes one column of all row labels in two passes, first finding the greatest width needed and
// then setting it on every label. It has to run after the last label is made, or later ones keep
// their own width.
void BaseTool::_align_row_labels() {
  int column = 0;
  for (std::size_t i = 0; i < row_labels_.size(); ++i) {
    QLabel* l = row_labels_[i];
    if (l == nullptr) continue;
    const QFontMetricsF fm(l->font());
    // Rounded up so that no fraction of a pixel cuts the text: 150.2 pixels need 151, and 161 with
    // the gap.
    const int text = static_cast<int>(std::ceil(fm.horizontalAdvance(l->text()))) + kLabelGap;
    column = std::max({column, text, ui::chars_width(l->font(), std::max(kLabelChars, row_label_chars_[i]))});
  }
  for (QLabel* l : row_labels_) {
    if (l != nullptr) l->setFixedWidth(column);
  }
}

QLineEdit* BaseTool::make_entry(const Holder& h, int width) {
  auto* e = new QLineEdit;
  e->setFixedWidth(ui::chars_width(e->font(), width) + kEntryFrame);
  ui::bind(h, e);
  // The connection ends with the entry, but it uses the tool, which must live at least as long.
  // The mark is set before the run, so it is in place when the key press reaches the frame's
  // filter.
  QObject::connect(e, &QLineEdit::returnPressed, e, [this] {
    frame->setProperty(kEnterTaken, true);
    press_action();
  });
  return e;
}

QComboBox* BaseTool::make_dropdown(const Holder& h, const std::vector<std::string>& options) {
  auto* c = new QComboBox;
  c->setEditable(false);
  int widest = ui::chars_width(c->font(), kDropdownChars);
  const QFontMetricsF fm(c->font());
  for (const auto& o : options) {
    c->addItem(qs(o));
    // Measured in the real font, as an option may be wider than the same number of average
    // characters.
    widest = std::max(widest, static_cast<int>(std::ceil(fm.horizontalAdvance(qs(o)))) + 2);
  }
  c->setFixedWidth(widest + kDropdownFrame);
  // The popup list is sized separately from the closed box, and after the options are in, because
  // the size hint is taken from them.
  c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + kDropdownFrame);
  ui::bind(h, c);
  return c;
}

QLineEdit* BaseTool::add_input(const std::string& key, std::string_view label, std::string_view default_value,
                               std::string_view unit, std::string_view /*tooltip*/, int width) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  auto h = ValueHolder::text(std::string(default_value));
  layout->addWidget(make_row_label(label));
  QLineEdit* entry = make_entry(h, width);
  layout->addWidget(entry);
  layout->addSpacing(kUnitGap);
  if (!unit.empty()) {
    // A long unit text wraps in a narrow window rather than widening the page.
    auto* u = ui::label(unit, theme.font("font_ui", {"Segoe UI", 10}), theme.color("muted", "#888888"), kUnitWrap);
    u->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(u);
  }
  layout->addStretch(1);
  place(strip, {20, 4, 4}, Anchor::Stretch);
  // Comes after the entry has joined the strip, since register_var looks for the label among
  // labels with the same parent.
  register_var(key, h, entry);
  return entry;
}

QComboBox* BaseTool::add_dropdown(const std::string& key, std::string_view label,
                                  const std::vector<std::string>& options,
                                  std::optional<std::string> default_value) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  std::string initial;
  // An empty default counts as none, so the first option is chosen. With no options either, the
  // field starts empty.
  if (default_value && !default_value->empty()) {
    initial = *default_value;
  } else if (!options.empty()) {
    initial = options.front();
  }
  auto h = ValueHolder::text(initial);
  layout->addWidget(make_row_label(label));
  QComboBox* combo = make_dropdown(h, options);
  layout->addWidget(combo);
  layout->addStretch(1);
  place(strip, {20, 4, 4}, Anchor::Stretch);
  register_var(key, h, combo);
  return combo;
}

// The holder is a boolean one, to be read with get_bool.
QCheckBox* BaseTool::add_checkbox(const std::string& key, std::string_view label, bool default_value) {
  auto h = ValueHolder::boolean(default_value);
  auto* box = new QCheckBox(ui::button_text(label));
  ui::bind(h, box);
  place(box, {20, 2, 2}, Anchor::West);
  register_var(key, h, box);
  return box;
}

// Without text just the rule is drawn; with text a caption stands above it.
void BaseTool::add_separator(std::string_view text) {
  if (!text.empty()) {
    auto* caption = ui::label(text, {"Segoe UI", 9, FontSpec::Bold}, theme.color("accent", "#1a6fa8"));
    auto* strip = new QWidget;
    auto* layout = ui::row(strip);
    layout->addWidget(caption);
    layout->addStretch(1);
    place(strip, {20, 12, 2}, Anchor::Stretch);
  }
  place(ui::hrule(), {20, 4, 4}, Anchor::Stretch);
}

// Returns null, and places nothing, when no label could be made from the resource, so a caller
// must check before using it.
QLabel* BaseTool::add_diagram(const QString& resource, ui::Pad pad, int max_width) {
  QLabel* photo = ui::diagram_label(resource, theme.color("content_bg", "#f5f7fa"), max_width);
  if (photo != nullptr) place(photo, pad, Anchor::Center);
  return photo;
}

// Every action button leads to _safe_run, so its errors are shown in the same way. The order in
// which buttons are made matters: press_action takes the first one that can be pressed.
QPushButton* BaseTool::make_action_button(std::string_view text) {
  QPushButton* b = ui::accent_button(text);
  QObject::connect(b, &QPushButton::clicked, b, [this] { _safe_run(); });
  action_buttons_.emplace_back(b);
  return b;
}

QWidget* BaseTool::make_panel() {
  auto* panel = new QWidget;
  ui::set_background(panel, theme.color("content_bg", "#f5f7fa"));
  ui::column(panel);
  return panel;
}

// Returns the panel and not the button, so that a caller can put more widgets under the button.
QWidget* BaseTool::add_action_panel(std::string_view text) {
  QWidget* panel = make_panel();
  ui::pack(panel, make_action_button(text), Pad::ltrb(20, 12, 0, 4), Anchor::West);
  place(panel, {0, 0, 0}, Anchor::Stretch);
  return panel;
}

QPushButton* BaseTool::add_run_button(std::string_view label) {
  QPushButton* b = make_action_button(label);
  place(b, {20, 12, 4}, Anchor::West);
  return b;
}

QPlainTextEdit* BaseTool::add_output_area(int height) {
  auto* text = new QPlainTextEdit;
  text->setReadOnly(true);
  // Reports are fixed columns: a wide one scrolls sideways in its own area
  // rather than wrapping its lines.
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setFont(FontSpec("Consolas", 10).qfont());
  text->setFrameShape(QFrame::NoFrame);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The frame turns the accent colour while the keyboard is in the area.
  text->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; color: #222222; border: 1px solid %1; }"
                                     " QPlainTextEdit:focus { border: 1px solid %2; }")
                          .arg(qs(theme.color("output_bg", "#f0f4f8")), qs(theme.color("accent", "#1a6fa8"))));
  // `height` whole lines: measured as the text area lays a line out, which
  // can be taller than the font's nominal line spacing.
  QTextLayout probe(QStringLiteral("X"), text->font());
  // Lays out a single letter to learn the height of a line; the width just has to be enough for
  // it.
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLineWidth(1000);
  probe.endLayout();
  const double line_height = line.height();
  // The margin applies at the top and at the bottom. For 20 lines of 15.5 pixels and a margin of 4
  // the area is 310 + 8 + 4 = 322 pixels high.
  const int margin = static_cast<int>(text->document()->documentMargin());
  // + 2 for the text area's own frame, + 2 for its 1 px border (the focus mark).
  const int lines_height = static_cast<int>(std::ceil(height * line_height)) + 2 * margin + 4;
  text->setFixedHeight(lines_height);
  // The sideways scrollbar, while it shows, comes on top of the lines.
  QScrollBar* sideways = text->horizontalScrollBar();
  // A maximum above 0 means there is text beyond the right edge and the bar shows. The height is
  // worked out from lines_height each time, so repeated signals do not add up.
  QObject::connect(sideways, &QScrollBar::rangeChanged, text, [text, sideways, lines_height](int, int max) {
    text->setFixedHeight(lines_height + (max > 0 ? sideways->sizeHint().height() : 0));
  });

  // Copy and Select All on the right button.
  text->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(QStringLiteral("Copy"), text);
  // There is no selection at first; copyAvailable switches the action from then on.
  copy->setEnabled(false);
  QObject::connect(text, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
  QObject::connect(copy, &QAction::triggered, text, &QPlainTextEdit::copy);
  auto* select_all = new QAction(QStringLiteral("Select All"), text);
  QObject::connect(select_all, &QAction::triggered, text, &QPlainTextEdit::selectAll);
  text->addAction(copy);
  text->addAction(select_all);

  place(text, {20, 4, 4}, Anchor::Stretch);
  // Entered directly, without a holder: output() finds the area under this key, while get() does
  // not know it.
  _widgets[OUTPUT_KEY] = text;

  // "Save report…" under the area; Ctrl+S does the same.
  report_actions_ = new QWidget;
  auto* row = ui::row(report_actions_);
  row->setSpacing(8);
  // add_report_action inserts before the last item of the row, so this stretch must be there
  // before the first button is added.
  row->addStretch(1);
  QPushButton* save =
      add_report_action("Save report\u2026", "Save the report as a text file (Ctrl+S)", [this] { save_report(); });
  // The area starts empty, and textChanged sets the state from then on.
  save->setEnabled(false);
  QObject::connect(text, &QPlainTextEdit::textChanged, save, [text, save] { save->setEnabled(!text->document()->isEmpty()); });
  place(report_actions_, {20, 0, 16}, Anchor::Stretch);
  auto* shortcut = new QShortcut(QKeySequence::Save, report_actions_);
  // Works wherever the focus is in the window. save_report makes its own checks, so the shortcut
  // does nothing for an empty report.
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, report_actions_, [this] { save_report(); });
  return text;
}

QPushButton* BaseTool::add_report_action(std::string_view text, std::string_view tooltip,
                                         std::function<void()> action) {
  // The row for these buttons is made by add_output_area; before that, the caller gets null.
  if (report_actions_ == nullptr) return nullptr;
  auto* b = new QPushButton(ui::button_text(text));
  // Keeps Enter in a dialog from pressing this button by default.
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  if (!tooltip.empty()) b->setToolTip(qs(tooltip));
  QObject::connect(b, &QPushButton::clicked, b, std::move(action));
  lock_while_busy(b);
  auto* row = static_cast<QBoxLayout*>(report_actions_->layout());
  // The first button goes in at 0 with one item in the row, the second at 1 with two, so buttons
  // stand in the order they were added.
  row->insertWidget(row->count() - 1, b);  // before the closing stretch
  return b;
}

QLineEdit* BaseTool::add_file_picker(const std::string& key, std::string_view label, const FileTypes& filetypes) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  auto h = ValueHolder::text();
  layout->addWidget(make_row_label(label));
  QLineEdit* entry = make_entry(h, kPickerChars);
  layout->addWidget(entry);
  layout->addSpacing(kUnitGap);
  QPushButton* browse = ui::accent_button("Browse\u2026");
  layout->addWidget(browse);
  layout->addStretch(1);
  // Settled now and copied into the click handler, because file_key_ is set further down and would
  // no longer tell the first picker from later ones.
  const bool first = file_key_.empty();
  lock_while_busy(entry);
  lock_while_busy(browse);
  // Several files can be picked through the first picker alone, and the tool is asked about it at
  // each click.
  QObject::connect(browse, &QPushButton::clicked, browse, [this, key, filetypes, first] {
    pick_files(key, filetypes, first && takes_several_files());
  });
  place(strip, {20, 4, 4}, Anchor::Stretch);
  register_var(key, h, entry);
  if (first) {
    // The form's first file is the one a dropped file goes to, and Ctrl+O picks.
    file_key_ = key;
    file_types_ = filetypes;
    auto* shortcut = new QShortcut(QKeySequence::Open, strip);
    shortcut->setContext(Qt::WindowShortcut);
    // The shortcut clicks the button instead of calling pick_files, so it does nothing while the
    // button is disabled.
    QObject::connect(shortcut, &QShortcut::activated, browse, &QPushButton::click);
  }
  return entry;
}

bool BaseTool::press_action() {
  const auto buttons = action_buttons();
  for (QPushButton* b : buttons) {
    // isVisibleTo asks whether the button would show if the frame did, so a form on a page not in
    // view can still be run.
    if (b->isEnabled() && b->isVisibleTo(frame)) {
      b->click();
      // Returns straight after the click, which has already called _safe_run by then, so the list
      // is not used again once the run may have changed the form.
      return true;
    }
  }
  return false;
}

bool BaseTool::open_file(const std::string& path) { return open_files({path}); }

// Puts the paths in the form's first file field and runs the tool. True means that the paths were
// taken, even if no button could be pressed; false means that there is no file field, no path, or
// a run at work.
bool BaseTool::open_files(const std::vector<std::string>& paths) {
  // A working run's inputs stay as they are.
  if (file_key_.empty() || paths.empty() || busy()) return false;
  remember_folder(paths.front());
  // A tool for one file takes the first path and leaves the rest: of three dropped files, one is
  // opened.
  _vars.at(file_key_)->set(takes_several_files() ? join_paths(paths) : paths.front());
  press_action();
  return true;
}

void BaseTool::browse_file() {
  if (file_key_.empty() || busy()) return;
  pick_files(file_key_, file_types_, takes_several_files());
}

void BaseTool::pick_files(const std::string& key, const FileTypes& filetypes, bool several) {
  if (busy()) return;  // Ctrl+O while a run works
  std::vector<std::string> picked;
  if (several) {
    auto files = desktop().ask_open_files(frame->window(), filetypes, last_folder());
    // A closed dialog or an empty choice leaves the field and the remembered folder as they were.
    if (!files || files->empty()) return;
    picked = std::move(*files);
  } else {
    auto file = desktop().ask_open_file(frame->window(), filetypes, last_folder());
    if (!file) return;
    picked.push_back(std::move(*file));
  }
  remember_folder(picked.front());
  // The field may have been replaced since the picker was made.
  auto it = _vars.find(key);
  // Only the field is set: unlike open_files, this does not press the action button.
  if (it != _vars.end()) it->second->set(join_paths(picked));
}

std::string BaseTool::last_folder() const {
  // Settings are kept under the tool's name, so a renamed tool starts without its folder. An empty
  // text means that none is remembered.
  return desktop().read_setting("folders/" + name()).value_or(std::string());
}

namespace {

std::string folder_of(const std::string& path_in_folder) {
  std::error_code ec;
  // Made absolute first, so that a bare file name gives the current folder and not an empty one.
  const std::filesystem::path folder = std::filesystem::absolute(fs_path(path_in_folder), ec).parent_path();
  return ec ? std::string() : utf8_of(folder);
}

}  // namespace

void BaseTool::remember_folder(const std::string& path_in_folder) {
  const std::string folder = folder_of(path_in_folder);
  // A folder that could not be worked out does not overwrite the one remembered.
  if (!folder.empty()) desktop().write_setting("folders/" + name(), folder);
}

std::string BaseTool::last_output_folder() const {
  const auto saved = desktop().read_setting("output_folders/" + name());
  // Until a first report has been saved, the dialog starts in the folder of the input files.
  return saved && !saved->empty() ? *saved : last_folder();
}

void BaseTool::remember_output_folder(const std::string& path_in_folder) {
  const std::string folder = folder_of(path_in_folder);
  if (!folder.empty()) desktop().write_setting("output_folders/" + name(), folder);
}

std::string BaseTool::report_file_name() const {
  std::string stem;
  if (!file_key_.empty()) {
    // One file: its name; several (a summary): the tool's.
    const auto paths = split_paths(get(file_key_));
    if (paths.size() == 1) stem = utf8_of(fs_path(paths.front()).stem());
  }
  if (stem.empty()) stem = name_stem();
  // An input "line7.hsx" suggests "line7_report.txt". If the tool's name gives no stem either, the
  // suggestion is "report.txt".
  return (stem.empty() ? std::string("report") : stem + "_report") + ".txt";
}

std::string BaseTool::name_stem() const {
  std::string stem;
  // Letters and digits are kept in lower case, and each run of other characters becomes one
  // underscore, with none at either end: "ASCII XYZ Viewer" gives "ascii_xyz_viewer". The unsigned
  // type is needed because std::isalnum must not be given a negative value.
  for (unsigned char c : name()) {
    if (std::isalnum(c)) {
      stem.push_back(static_cast<char>(std::tolower(c)));
    } else if (!stem.empty() && stem.back() != '_') {
      stem.push_back('_');
    }
  }
  while (!stem.empty() && stem.back() == '_') stem.pop_back();
  return stem;
}

void BaseTool::save_report() {
  QPlainTextEdit* out = output();
  // The shortcut comes here whatever the button's state, so the conditions are tested here as
  // well.
  if (out == nullptr || out->document()->isEmpty() || busy()) return;
  const std::string text = result_text();
  std::string suggested = report_file_name();
  const std::string folder = last_output_folder();
  // Joined as paths and not as texts, so that the separator suits the platform.
  if (!folder.empty()) suggested = utf8_of(fs_path(folder) / fs_path(suggested));
  const auto path = desktop().ask_save_file(frame->window(), {{"Text files", "*.txt"}, {"All files", "*.*"}}, suggested);
  if (!path) return;
  // UTF-8 as the report holds it, one line feed after the last line.
  std::string error;
  if (!save_file(*path, text + '\n', error)) {
    show_error("Could not save the report: " + error);
    return;
  }
  // Reached after a successful save, so a folder that could not be written to is not suggested
  // next time.
  remember_output_folder(*path);
}

const Holder& BaseTool::holder(const std::string& key) const {
  auto it = _vars.find(key);
  // An unknown key is a mistake in the tool, not in the user's input, so it is no ValueError and
  // show_failure calls it an unexpected error.
  if (it == _vars.end()) throw std::out_of_range("'" + key + "'");
  return it->second;
}

std::string BaseTool::get(const std::string& key) const { return std::string(trim(holder(key)->get())); }

// Text that is no number throws a ValueError naming the field as the user sees it. Thrown within
// run(), it ends the run with that message.
double BaseTool::get_float(const std::string& key) const {
  const std::string text = get(key);
  if (auto v = parse_number(text)) return *v;
  throw ValueError("'" + text + "' is not a valid number for " + field_name(key));
}

long long BaseTool::get_int(const std::string& key) const {
  const std::string text = get(key);
  // The ordinary case comes first; the test below sees just the texts that gave no 64-bit value.
  if (auto v = parse_whole(text)) return *v;
  // A whole number beyond 64 bits is still a whole number: it saturates, and
  // the field's range check refuses it.
  if (is_whole_number_text(text)) {
    // "99999999999999999999" gives the largest long long and the same with a minus sign the
    // smallest.
    return trim(text).starts_with('-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  }
  throw ValueError("'" + text + "' is not a valid integer for " + field_name(key));
}

bool BaseTool::get_bool(const std::string& key) const { return holder(key)->get_bool(); }

// Null when the form has no output area; set_result and append_result then do nothing.
QPlainTextEdit* BaseTool::output() const {
  auto it = _widgets.find(OUTPUT_KEY);
  return it == _widgets.end() ? nullptr : qobject_cast<QPlainTextEdit*>(it->second);
}

namespace {

// The area shows a CR as a line break and undecodable bytes as U+FFFD: the
// report as written is kept beside it, for "Save report…" and the runner.
constexpr const char* kReportProperty = "corvalen_report";

// Before the first result the property is not set and reads as an empty array.
QByteArray report_of(const QPlainTextEdit* out) { return out->property(kReportProperty).toByteArray(); }

}  // namespace

void BaseTool::set_result(std::string_view text) {
  if (QPlainTextEdit* out = output()) {
    // Stored before the text is set, because setPlainText emits textChanged and a handler reading
    // result_text() must find the new report.
    out->setProperty(kReportProperty, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    out->setPlainText(qs(text));
    out->moveCursor(QTextCursor::Start);
    out->verticalScrollBar()->setValue(0);
  }
}

void BaseTool::append_result(std::string_view text) {
  if (QPlainTextEdit* out = output()) {
    // Insert at the very end with no separator before the text, then a line break.
    out->setProperty(kReportProperty,
                     report_of(out) + QByteArray(text.data(), static_cast<qsizetype>(text.size())) + '\n');
    // A cursor of its own does the inserting, so text the user has selected in the area is not
    // replaced.
    QTextCursor cursor(out->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(qs(text) + QLatin1Char('\n'));
    // Comes after the insertion, which is what raises the maximum; this keeps the newest line in
    // view.
    out->verticalScrollBar()->setValue(out->verticalScrollBar()->maximum());
  }
}

// Empties the kept bytes along with the area, so no old report can be saved afterwards.
void BaseTool::clear_result() { set_result({}); }

std::string BaseTool::result_text() const {
  // As written, byte for byte (the area's text would turn a CR into a line feed).
  const QPlainTextEdit* out = output();
  return out == nullptr ? std::string() : report_of(out).toStdString();
}

void BaseTool::show_error(std::string_view message) {
  desktop().show_error(frame->window(), name() + " \u2013 Error", std::string(message));
}

void BaseTool::show_info(std::string_view message) {
  desktop().show_info(frame->window(), name(), std::string(message));
}

void BaseTool::_build_header() {
  auto* header = new QWidget;
  ui::set_style_name(header, ui::kHeaderFrame);
  ui::column(header);
  auto* title = ui::label(name(), {"Segoe UI", 13, FontSpec::Bold}, theme.color("accent", "#1a6fa8"));
  ui::pack(header, title, {20, 16, 0});
  if (!attributes_.DESCRIPTION.empty()) {
    auto* desc = ui::label(attributes_.DESCRIPTION, {"Segoe UI", 9}, theme.color("muted", "#666666"), 600);
    ui::pack(header, desc, {20, 2, 8});
  }
  ui::pack(header, ui::hrule(), {0, 4, 12}, Anchor::Stretch);
  place(header, {0, 0, 0}, Anchor::Stretch);
}

void BaseTool::_safe_run() {
  // Qt does not support exceptions that leave a slot, and this is called from a button's click, so
  // everything is caught here.
  try {
    run();
  } catch (...) {
    show_failure(std::current_exception());
  }
}

// Takes an exception_ptr so that an error caught elsewhere can be handed over and shown later. The
// pointer must not be null, as rethrowing requires an exception.
void BaseTool::show_failure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ValueError& e) {
    show_error(e.what());
  } catch (const Cancelled&) {
    // A cancelled run ends quietly.
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception as well, so its handler must stand before the general one
    // to be reached.
    show_error("Unexpected error:\nOut of memory: there was not enough memory to finish this run.");
  } catch (const std::exception& e) {
    show_error(std::string("Unexpected error:\n") + e.what());
  } catch (...) {
    show_error("Unexpected error:\nunknown failure");
  }
}

std::vector<QPushButton*> BaseTool::action_buttons() const {
  std::vector<QPushButton*> out;
  // Buttons deleted with a part of the form read as null and are left out; the others keep the
  // order in which they were made.
  for (const auto& b : action_buttons_) {
    if (b) out.push_back(b.data());
  }
  return out;
}

}  // namespace corvalen
