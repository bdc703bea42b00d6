#include "base_tool.h"

#include <QCheckBox>
#include <QAbstractItemView>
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
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/number_text.h"
#include "core/text.h"

namespace corvalen {

using ui::Anchor;
using ui::Pad;
using ui::qs;

namespace {

constexpr int kDropdownChars = 16;
constexpr int kPickerChars = 30;
constexpr int kUnitGap = 6;

// Entries and drop-downs are sized in characters of their font, plus their frame.
constexpr int kEntryFrame = 8;
constexpr int kDropdownFrame = 30;

}  // namespace


void BaseTool::build_ui() { throw std::logic_error(name() + ": build_ui() not implemented"); }

void BaseTool::run() { throw std::logic_error(name() + ": run() not implemented"); }

QWidget* BaseTool::place(QWidget* w, Pad pad, Anchor anchor, QWidget* before) {
  return ui::pack(frame, w, pad, anchor, before);
}

void BaseTool::register_var(const std::string& key, Holder h, QWidget* widget) {
  _vars[key] = std::move(h);
  if (widget != nullptr) {
    _widgets[key] = widget;
  } else {
    _widgets.erase(key);
  }
}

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
  // At least `chars` wide so entries line up; a longer label pushes its
  // entry right rather than being cut (fonts differ in width between systems).
  l->setMinimumWidth(ui::chars_width(l->font(), chars));
  l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return l;
}

QLineEdit* BaseTool::make_entry(const Holder& h, int width) {
  auto* e = new QLineEdit;
  e->setFixedWidth(ui::chars_width(e->font(), width) + kEntryFrame);
  ui::bind(h, e);
  return e;
}

QComboBox* BaseTool::make_dropdown(const Holder& h, const std::vector<std::string>& options) {
  auto* c = new QComboBox;
  c->setEditable(false);
  for (const auto& o : options) c->addItem(qs(o));
  c->setFixedWidth(ui::chars_width(c->font(), kDropdownChars) + kDropdownFrame);
  // The field is 16 characters; the open list shows longer options whole.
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
    auto* u = new QLabel(qs(unit));
    u->setTextFormat(Qt::PlainText);
    ui::set_label_colors(u, theme.color("muted", "#888888"));
    layout->addWidget(u);
  }
  layout->addStretch(1);
  place(strip, {20, 4, 4}, Anchor::Stretch);
  register_var(key, h, entry);
  return entry;
}

QComboBox* BaseTool::add_dropdown(const std::string& key, std::string_view label,
                                  const std::vector<std::string>& options,
                                  std::optional<std::string> default_value) {
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  std::string initial;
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

QCheckBox* BaseTool::add_checkbox(const std::string& key, std::string_view label, bool default_value) {
  auto h = ValueHolder::boolean(default_value);
  auto* box = new QCheckBox(ui::button_text(label));
  ui::bind(h, box);
  place(box, {20, 2, 2}, Anchor::West);
  register_var(key, h, box);
  return box;
}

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
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text->setFont(FontSpec("Consolas", 10).qfont());
  text->setFrameShape(QFrame::NoFrame);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; color: #222222; border: none; }")
                          .arg(qs(theme.color("output_bg", "#f0f4f8"))));
  // `height` whole lines: measured as the text area lays a line out, which
  // can be taller than the font's nominal line spacing.
  QTextLayout probe(QStringLiteral("X"), text->font());
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLineWidth(1000);
  probe.endLayout();
  const double line_height = line.height();
  const int margin = static_cast<int>(text->document()->documentMargin());
  text->setFixedHeight(static_cast<int>(std::ceil(height * line_height)) + 2 * margin + 2);
  place(text, {20, 4, 16}, Anchor::Stretch);
  _widgets[OUTPUT_KEY] = text;
  return text;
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
  std::weak_ptr<ValueHolder> weak = h;
  QObject::connect(browse, &QPushButton::clicked, browse, [this, weak, filetypes] {
    const auto picked = desktop().ask_open_file(frame->window(), filetypes);
    if (!picked) return;
    if (auto hh = weak.lock()) hh->set(*picked);
  });
  place(strip, {20, 4, 4}, Anchor::Stretch);
  register_var(key, h, entry);
  return entry;
}

const Holder& BaseTool::holder(const std::string& key) const {
  auto it = _vars.find(key);
  if (it == _vars.end()) throw std::out_of_range("'" + key + "'");
  return it->second;
}

std::string BaseTool::get(const std::string& key) const { return std::string(trim(holder(key)->get())); }

double BaseTool::get_float(const std::string& key) const {
  const std::string text = get(key);
  if (auto v = parse_number(text)) return *v;
  throw ValueError("'" + text + "' is not a valid number for '" + key + "'");
}

long long BaseTool::get_int(const std::string& key) const {
  const std::string text = get(key);
  if (auto v = parse_whole(text)) return *v;
  // A whole number beyond 64 bits is still a whole number: it saturates, and
  // the field's range check refuses it.
  if (is_whole_number_text(text)) {
    return trim(text).starts_with('-') ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  }
  throw ValueError("'" + text + "' is not a valid integer for '" + key + "'");
}

bool BaseTool::get_bool(const std::string& key) const { return holder(key)->get_bool(); }

QPlainTextEdit* BaseTool::output() const {
  auto it = _widgets.find(OUTPUT_KEY);
  return it == _widgets.end() ? nullptr : qobject_cast<QPlainTextEdit*>(it->second);
}

void BaseTool::set_result(std::string_view text) {
  if (QPlainTextEdit* out = output()) {
    out->setPlainText(qs(text));
    out->moveCursor(QTextCursor::Start);
    out->verticalScrollBar()->setValue(0);
  }
}

void BaseTool::append_result(std::string_view text) {
  if (QPlainTextEdit* out = output()) {
    // Insert at the very end with no separator before the text, then a line break.
    QTextCursor cursor(out->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(qs(text) + QLatin1Char('\n'));
    out->verticalScrollBar()->setValue(out->verticalScrollBar()->maximum());
  }
}

void BaseTool::clear_result() { set_result({}); }

std::string BaseTool::result_text() const {
  QPlainTextEdit* out = output();
  return out == nullptr ? std::string() : out->toPlainText().toStdString();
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
  try {
    run();
  } catch (...) {
    show_failure(std::current_exception());
  }
}

void BaseTool::show_failure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ValueError& e) {
    show_error(e.what());
  } catch (const Cancelled&) {
    // A cancelled run ends quietly.
  } catch (const std::bad_alloc&) {
    show_error("Unexpected error:\nOut of memory: there was not enough memory to finish this run.");
  } catch (const std::exception& e) {
    show_error(std::string("Unexpected error:\n") + e.what());
  } catch (...) {
    show_error("Unexpected error:\nunknown failure");
  }
}

std::vector<QPushButton*> BaseTool::action_buttons() const {
  std::vector<QPushButton*> out;
  for (const auto& b : action_buttons_) {
    if (b) out.push_back(b.data());
  }
  return out;
}

}  // namespace corvalen
