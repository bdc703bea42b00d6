/*
 * Creates and places the widgets of forms and pages, and ties them to shared values. pack() wraps
 * a widget in a slot that carries its margins, and slot_of() finds that slot again by its object
 * name, so hiding or inserting works on widget and margins together. Bindings run both ways:
 * follow() copies the holder's value into the widget at once and on each notification, while
 * signals that only the user triggers write back, so an update from the holder does not return as
 * an edit. Pictures are drawn from an SVG where there is a usable one, otherwise from the image.
 */
#include "widgets/ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <map>

namespace corvalen::ui {
namespace {

constexpr const char* kSlotName = "packSlot";
constexpr const char* kWheelProperty = "corvalenOwnsWheel";

// Keeps a subscription only as long as the widget lives.
template <class W, class F>
void follow(const Holder& holder, W* widget, F update) {
  // Becomes null when the widget is destroyed, so a notification that still arrives does nothing.
  QPointer<W> guard(widget);
  const int token = holder->subscribe([guard, update] {
    if (guard) update(guard.data());
  });
  // Weak, so that this connection does not keep the holder alive; if the holder has gone first,
  // there is nothing to unsubscribe.
  std::weak_ptr<ValueHolder> weak = holder;
  QObject::connect(widget, &QObject::destroyed, [weak, token] {
    if (auto h = weak.lock()) h->unsubscribe(token);
  });
  // Shows the current value now, without waiting for the first change.
  update(widget);
}

// Event handlers of one widget, keyed by event type. It is a child of that widget and is destroyed
// with it; its object name lets on_event() find it again.
class EventHooks : public QObject {
 public:
  static constexpr const char* kName = "corvalenEventHooks";
  explicit EventHooks(QWidget* owner) : QObject(owner) {
    setObjectName(QLatin1String(kName));
    owner->installEventFilter(this);
  }
  std::map<int, std::function<void()>> handlers;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    auto it = handlers.find(static_cast<int>(event->type()));
    if (it == handlers.end()) return false;
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
      // Other mouse buttons pass on to the widget as if there were no handler.
      return false;
    }
    auto handler = it->second;  // the handler may replace itself
    handler();
    // Only the press is consumed. Other events, such as a resize, still reach the widget after the
    // handler has run.
    return event->type() == QEvent::MouseButtonPress;
  }
};

// A word-wrapping label that wraps at `wrap` pixels when the layout gives it
// room, and sooner when it does not: its natural width is the text's own (at
// most wrap), its least that of its longest word.
class WrapLabel : public QLabel {
 public:
  explicit WrapLabel(int wrap) : wrap_(wrap) {}
  // The maximum includes the frame, so that the text itself gets wrap pixels. updateGeometry()
  // makes the layout ask for the size hints again.
  void set_wrap(int wrap) {
    wrap_ = wrap;
    setWordWrap(true);
    setMaximumWidth(wrap_ + frame_width());
    updateGeometry();
  }
  // With wrap 300, a text 500 px wide asks for 300 plus the frame, and one of 120 px for 121 plus
  // the frame, one pixel being the spare of text_width(). The height follows from wrapping at that
  // width.
  QSize sizeHint() const override {
    const int w = std::min(text_width(), wrap_) + frame_width();
    return {w, heightForWidth(w)};
  }
  QSize minimumSizeHint() const override {
    const int w = std::min(longest_word(), wrap_) + frame_width();
    return {w, heightForWidth(w)};
  }

 private:
  int frame_width() const {
    const QMargins m = contentsMargins();
    // margin() applies to both sides, hence twice.
    return m.left() + m.right() + 2 * margin();
  }
  // Rounded up and one pixel to spare: a width a fraction of a pixel short
  // would wrap the last word of a line that fits.
  int text_width() const {
    const QFontMetricsF fm(font());
    qreal natural = 0;
    for (const QString& line : text().split(QLatin1Char('\n'))) natural = std::max(natural, fm.horizontalAdvance(line));
    return static_cast<int>(std::ceil(natural)) + 1;
  }
  int longest_word() const {
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
      widest = std::max(widest, fm.horizontalAdvance(word));
    }
    return static_cast<int>(std::ceil(widest)) + 1;
  }
  int wrap_;
};

}  // namespace

// Reuses the hooks already on the widget, so there is one filter per widget and a second handler
// for the same type overwrites the first.
void on_event(QWidget* w, QEvent::Type type, std::function<void()> handler) {
  EventHooks* hooks = nullptr;
  for (QObject* child : w->children()) {
    // EventHooks has no Q_OBJECT macro, so qobject_cast cannot be used on it.
    if (child->objectName() == QLatin1String(EventHooks::kName)) hooks = dynamic_cast<EventHooks*>(child);
  }
  if (hooks == nullptr) hooks = new EventHooks(w);
  hooks->handlers[static_cast<int>(type)] = std::move(handler);
}

QVBoxLayout* column(QWidget* container) {
  // Makes repeated calls harmless, which pack() relies on. The container must not have a layout of
  // another kind, as a widget takes only one.
  if (auto* existing = qobject_cast<QVBoxLayout*>(container->layout())) return existing;
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);  // rows stack from the top at their natural height
  return layout;
}

// Adding w to the slot's layout makes the slot its parent, and that is the link slot_of() follows.
QWidget* pack(QWidget* container, QWidget* w, Pad pad, Anchor anchor, QWidget* before) {
  QVBoxLayout* layout = column(container);
  auto* slot = new QWidget(container);
  slot->setObjectName(kSlotName);
  auto* h = new QHBoxLayout(slot);
  h->setContentsMargins(pad.left, pad.above, pad.right, pad.below);
  h->setSpacing(0);
  switch (anchor) {
    case Anchor::West:
      h->addWidget(w, 0, Qt::AlignVCenter);
      h->addStretch(1);
      break;
    case Anchor::Center:
      h->addStretch(1);
      h->addWidget(w);
      h->addStretch(1);
      break;
    case Anchor::Stretch:
      h->addWidget(w, 1);
      break;
  }
  int index = -1;
  if (before != nullptr) index = layout->indexOf(slot_of(before));
  // Also reached when `before` is not in this container, since indexOf() then gives -1. The slot
  // goes in front of the closing stretch: with three slots and the stretch the count is 4, so the
  // index becomes 3.
  if (index < 0) {
    index = layout->count();
    if (index > 0 && layout->itemAt(index - 1)->spacerItem() != nullptr) --index;
  }
  layout->insertWidget(index, slot);
  // A child added to a window that is already visible stays hidden until it is shown.
  slot->show();
  return slot;
}

// Looks at the direct parent only, so a widget deeper inside a packed one is returned as it is.
QWidget* slot_of(QWidget* w) {
  QWidget* parent = w->parentWidget();
  if (parent != nullptr && parent->objectName() == QLatin1String(kSlotName)) return parent;
  return w;
}

void set_packed(QWidget* w, bool shown) { slot_of(w)->setVisible(shown); }

// Direct children are enough, as each takes its own descendants with it. They are deleted at once,
// so do not call this from a handler running inside one of them.
void clear(QWidget* container) {
  const auto children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
}

// Unlike column() this does not look for an existing layout: call it once per container.
QBoxLayout* row(QWidget* container) {
  auto* layout = new QHBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

int chars_width(const QFont& font, int n) {
  return QFontMetrics(font).horizontalAdvance(QLatin1Char('0')) * n;
}

void set_background(QWidget* w, std::string_view color) {
  // A palette, not a style sheet: a sheet would cascade to every child.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(qs(color)));
  w->setPalette(p);
}

// Replaces the label's whole style sheet, so an earlier background is lost when none is given
// here.
void set_label_colors(QLabel* label, std::string_view color, std::string_view background) {
  QString sheet = QStringLiteral("QLabel { color: %1;").arg(qs(color));
  if (!background.empty()) sheet += QStringLiteral(" background-color: %1;").arg(qs(background));
  sheet += QStringLiteral(" }");
  label->setStyleSheet(sheet);
}

QLabel* label(std::string_view text, const FontSpec& font, std::string_view color, int wrap) {
  QLabel* l = wrap > 0 ? new WrapLabel(wrap) : new QLabel;
  l->setText(qs(text));
  // Text that looks like HTML is shown as written.
  l->setTextFormat(Qt::PlainText);
  l->setFont(font.qfont());
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_label_colors(l, color);
  // The WrapLabel constructor only stores the number; word wrap and the maximum width are switched
  // on here.
  if (wrap > 0) wrap_label(l, wrap);
  return l;
}

void wrap_label(QLabel* l, int wrap) {
  if (auto* w = dynamic_cast<WrapLabel*>(l)) {
    w->set_wrap(wrap);
    return;
  }
  // A plain label: wraps at the width it is given, never wider than wrap.
  l->setWordWrap(true);
  l->setMaximumWidth(wrap);
}

QFrame* hrule(std::string_view color) {
  auto* f = new QFrame;
  f->setFrameShape(QFrame::NoFrame);
  f->setFixedHeight(1);
  f->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: none; }").arg(qs(color)));
  return f;
}

void set_style_name(QWidget* w, const char* style) {
  w->setProperty(kStyleProperty, QString::fromLatin1(style));
  // Style sheet rules that select on a property are matched when the widget is polished, so a new
  // value shows only after polishing again.
  w->style()->unpolish(w);
  w->style()->polish(w);
}

QToolButton* toolbar_button(std::string_view text) {
  auto* b = new QToolButton;
  b->setText(qs(text));
  b->setCursor(Qt::PointingHandCursor);
  set_style_name(b, kToolbarButton);
  return b;
}

QPushButton* accent_button(std::string_view text) {
  auto* b = new QPushButton(button_text(text));
  set_style_name(b, kAccentButton);
  b->setCursor(Qt::PointingHandCursor);
  // Otherwise Enter in a dialog could press this button.
  b->setAutoDefault(false);
  return b;
}

void bind(const Holder& holder, QLineEdit* entry) {
  follow(holder, entry, [holder](QLineEdit* e) {
    const QString text = QString::fromStdString(holder->get());
    // Setting the same text again would move the cursor to the end while the user is typing in the
    // middle.
    if (e->text() != text) e->setText(text);
  });
  std::weak_ptr<ValueHolder> weak = holder;
  // textEdited is emitted for the user's edits and not for setText(), so updates from the holder
  // are not written back.
  QObject::connect(entry, &QLineEdit::textEdited, entry, [weak](const QString& text) {
    if (auto h = weak.lock()) h->set(text.toStdString());
  });
}

void bind(const Holder& holder, QComboBox* combo) {
  follow(holder, combo, [holder](QComboBox* c) {
    const QString text = QString::fromStdString(holder->get());
    // Case matters: a value "mm" does not select an option "MM" but is shown as placeholder text.
    const int index = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
      c->setCurrentIndex(index);
    } else {
      // A value that is not among the options is still shown.
      c->setCurrentIndex(-1);
      c->setPlaceholderText(text);
    }
  });
  std::weak_ptr<ValueHolder> weak = holder;
  // activated comes from a choice by the user, not from setCurrentIndex().
  QObject::connect(combo, &QComboBox::activated, combo, [weak, combo](int index) {
    if (auto h = weak.lock()) h->set(combo->itemText(index).toStdString());
  });
}

void bind(const Holder& holder, QCheckBox* box) {
  follow(holder, box, [holder](QCheckBox* b) {
    if (b->isChecked() != holder->get_bool()) b->setChecked(holder->get_bool());
  });
  std::weak_ptr<ValueHolder> weak = holder;
  // clicked, unlike toggled, is not emitted by setChecked().
  QObject::connect(box, &QCheckBox::clicked, box, [weak](bool checked) {
    if (auto h = weak.lock()) h->set_bool(checked);
  });
}

QRadioButton* radio_button(const Holder& holder, std::string_view text, std::string_view value) {
  auto* button = new QRadioButton(button_text(text));
  // Exclusivity comes from the shared holder, so that a value matching no
  // button leaves every button unchecked.
  button->setAutoExclusive(false);
  const std::string v(value);
  // The runner's help lists a radio group's values: it finds its buttons by holder.
  button->setProperty(kRadioValueProperty, QString::fromStdString(v));
  // The address serves only to tell holders apart; it does not keep the holder alive.
  button->setProperty(kRadioHolderProperty, QVariant::fromValue(reinterpret_cast<quintptr>(holder.get())));
  follow(holder, button, [holder, v](QRadioButton* b) { b->setChecked(holder->get() == v); });
  std::weak_ptr<ValueHolder> weak = holder;
  QObject::connect(button, &QRadioButton::clicked, button, [weak, v, button](bool) {
    // Without auto-exclusivity, a click on a checked button has just unchecked it. Checking it
    // again here does not depend on the holder reporting a value that has not changed.
    button->setChecked(true);
    if (auto h = weak.lock()) h->set(v);
  });
  return button;
}

QImage load_image(const QString& resource) { return QImage(resource); }

QString svg_source_of(const QString& resource) {
  const int slash = resource.lastIndexOf(QLatin1Char('/'));
  // A dot counts as the start of the extension only after the last slash: ":/a.b/x" becomes
  // ":/a.b/x.svg".
  const int dot = resource.lastIndexOf(QLatin1Char('.'));
  return (dot > slash ? resource.left(dot) : resource) + QStringLiteral(".svg");
}

QPixmap load_picture(const QString& resource, int max_width, qreal ratio) {
  QImage image = load_image(resource);
  QSvgRenderer svg;
  const bool vector = svg.load(svg_source_of(resource)) && svg.isValid() && !svg.defaultSize().isEmpty();
  // The image's size wins even when the SVG is drawn, so the layout does not depend on which
  // source is used.
  QSize size = !image.isNull() ? image.size() : vector ? svg.defaultSize() : QSize();
  if (size.isEmpty()) return {};
  // Keeps the proportions: 1200 x 800 with a maximum of 600 becomes 600 x 400.
  if (max_width > 0 && size.width() > max_width) size = QSize(max_width, size.height() * max_width / size.width());
  if (vector) {
    // Drawn for the sharpest screen; a label shows it at its size in pixels
    // of the layout whatever the ratio.
    if (ratio <= 0) ratio = std::max<qreal>(1.0, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0);
    // Rounded up to whole device pixels: 601 px at a ratio of 1.25 are 751.25, so 752.
    QImage drawn(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through where the SVG draws nothing.
    drawn.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is changed and converted.
      QPainter painter(&drawn);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(drawn.size())));
    }
    // Set after painting: with the ratio set before, the painter would work in logical pixels and
    // the rectangle above, in device pixels, would be too large.
    drawn.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(drawn);
  }
  // The ratio plays no part for an image. The size already has the right proportions, so it is
  // taken exactly.
  if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return QPixmap::fromImage(image);
}

QLabel* image_label(const QImage& image, std::string_view background) {
  return image_label(QPixmap::fromImage(image), background);
}

QLabel* image_label(const QPixmap& picture, std::string_view background) {
  auto* l = new QLabel;
  l->setPixmap(picture);
  // In layout pixels: a picture 1200 px wide with a ratio of 2 gives a label 600 wide.
  l->setFixedSize((QSizeF(picture.size()) / picture.devicePixelRatio()).toSize());
  l->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: none; }").arg(qs(background)));
  return l;
}

QLabel* diagram_label(const QString& resource, std::string_view background, int max_width) {
  const QPixmap picture = load_picture(resource, max_width);
  if (picture.isNull()) return nullptr;
  return image_label(picture, background);
}

void claim_wheel(QWidget* w) { w->setProperty(kWheelProperty, true); }

bool wheel_claimed(const QWidget* w) {
  // Starts at w itself and goes up through its parents, so a widget inside a claimed view counts
  // as claimed too.
  for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
    if (p->property(kWheelProperty).toBool()) return true;
  }
  return false;
}

}  // namespace corvalen::ui
