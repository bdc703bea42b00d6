// Small building blocks for tool forms and pages: stacking widgets with
// margins (the way every row and page element is placed), labels with
// fonts, colours and wrap lengths, rules, accent buttons, widths in
// characters, and two-way bindings between value holders and widgets.
#pragma once

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"
#include "core/qstring.h"
#include "core/theme.h"
#include "core/value_holder.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace corvalen::ui {

// Margins of a placed widget. Pad{side, above, below} puts `side` on the
// left and the right; Pad::ltrb sets the four margins one by one.
struct Pad {
  int left = 0;
  int above = 0;
  int right = 0;
  int below = 0;
  constexpr Pad() = default;
  constexpr Pad(int side, int above_, int below_) : left(side), above(above_), right(side), below(below_) {}
  static constexpr Pad ltrb(int left, int top, int right, int bottom) {
    Pad p;
    p.left = left;
    p.above = top;
    p.right = right;
    p.below = bottom;
    return p;
  }
};

// West: natural width at the left margin. Center: natural width, centred.
// Stretch: spans the container's width less the side margins.
enum class Anchor { West, Center, Stretch };

// Named widget styles of the window's style sheet.
inline constexpr const char* kStyleProperty = "corvalenStyle";
inline constexpr const char* kAccentButton = "Accent.TButton";
inline constexpr const char* kHeaderFrame = "Header.TFrame";
inline constexpr const char* kToolbarButton = "Toolbar.TButton";

using corvalen::qs;  // core/qstring.h

// Text for a button, checkbox or radio button shown as written: an "&"
// would otherwise mark a keyboard mnemonic and vanish ("Analyze & Plot").
inline QString button_text(std::string_view s) { return qs(s).replace(QLatin1Char('&'), QLatin1String("&&")); }

// Gives a container a top-down stack layout (no margins, no spacing;
// children keep their natural height). Returns the layout.
CORVALEN_API QVBoxLayout* column(QWidget* container);

// Adds w at the bottom of container's stack (or just before `before`, a
// widget packed in the same container), with the margins of pad. Returns
// the slot holding w; hiding the slot removes w and its margins.
CORVALEN_API QWidget* pack(QWidget* container, QWidget* w, Pad pad, Anchor anchor = Anchor::West,
                           QWidget* before = nullptr);

// The slot that pack() made for w (w itself when it was not packed).
CORVALEN_API QWidget* slot_of(QWidget* w);

// Hides or shows a packed widget together with its margins, keeping its place.
CORVALEN_API void set_packed(QWidget* w, bool shown);

// Destroys every widget inside container (its stack layout stays).
CORVALEN_API void clear(QWidget* container);

// A plain horizontal row: widgets added left to right, no margins.
CORVALEN_API QBoxLayout* row(QWidget* container);

// Width of n characters of the font (n times the width of "0").
CORVALEN_API int chars_width(const QFont& font, int n);

// Solid background colour for a plain container or label.
CORVALEN_API void set_background(QWidget* w, std::string_view color);

// A label in the given font and colours. wrap > 0 wraps lines at that many
// pixels, or at the width the layout leaves it where that is less (a narrow
// window wraps the text sooner rather than cutting it off); the text is
// left-justified.
CORVALEN_API QLabel* label(std::string_view text, const FontSpec& font, std::string_view color,
                           int wrap = 0);
// Makes an existing label wrap as label() does with wrap > 0.
CORVALEN_API void wrap_label(QLabel* label, int wrap);
CORVALEN_API void set_label_colors(QLabel* label, std::string_view color,
                                   std::string_view background = {});

// A horizontal rule 1 px high.
CORVALEN_API QFrame* hrule(std::string_view color = "#d0d8e4");

// A button in the Accent.TButton style.
CORVALEN_API QPushButton* accent_button(std::string_view text);

// A flat button of a picture's toolbar, in the Toolbar.TButton style.
CORVALEN_API QToolButton* toolbar_button(std::string_view text);

// Marks a widget with a named style of the window's style sheet.
CORVALEN_API void set_style_name(QWidget* w, const char* style);

// Two-way bindings: the widget shows the holder and writes edits into it.
CORVALEN_API void bind(const Holder& holder, QLineEdit* entry);
CORVALEN_API void bind(const Holder& holder, QComboBox* combo);
CORVALEN_API void bind(const Holder& holder, QCheckBox* box);
// A radio button bound to a text holder: checked while the holder holds
// value; checking it writes value into the holder. The button carries the
// value and the holder's address as properties (kRadioValueProperty,
// kRadioHolderProperty, a quintptr).
inline constexpr const char* kRadioValueProperty = "corvalen_radio_value";
inline constexpr const char* kRadioHolderProperty = "corvalen_radio_holder";
CORVALEN_API QRadioButton* radio_button(const Holder& holder, std::string_view text,
                                        std::string_view value);

// An image from the compiled-in resources (":/diagrams/x.png"); null when
// the resource is missing or does not decode.
CORVALEN_API QImage load_image(const QString& resource);
// A picture from the resources for the screen: drawn from the SVG source
// compiled in beside the image (":/diagrams/x.svg" for ":/diagrams/x.png")
// at the screens' pixel ratio, so it stays sharp at any display scaling;
// the image itself where there is no usable SVG. Its size in (logical)
// pixels is the image's, scaled down with a high-quality filter to
// max_width when wider (0: never scaled). Null when neither decodes.
// ratio: the pixel ratio to draw for (0: the sharpest screen's).
CORVALEN_API QPixmap load_picture(const QString& resource, int max_width = 0, qreal ratio = 0);
// The SVG source beside an image resource (same name, ".svg").
CORVALEN_API QString svg_source_of(const QString& resource);
// A flat label showing an image at its own size.
CORVALEN_API QLabel* image_label(const QImage& image, std::string_view background);
CORVALEN_API QLabel* image_label(const QPixmap& picture, std::string_view background);
// A diagram from the resources (load_picture); nullptr when it cannot be decoded.
CORVALEN_API QLabel* diagram_label(const QString& resource, std::string_view background, int max_width = 0);

// Runs handler when w receives an event of this type, replacing any handler
// set before for that type on w. A left-button press handled this way is
// consumed (it does not reach the widgets beneath).
CORVALEN_API void on_event(QWidget* w, QEvent::Type type, std::function<void()> handler);
// Left-button press (a click, as the user expects of links and rows).
inline void on_click(QWidget* w, std::function<void()> handler) {
  on_event(w, QEvent::MouseButtonPress, std::move(handler));
}

// Marks a widget that zooms with Ctrl + wheel (a zoomable view): the
// window's page scrolling leaves those wheel events to it, and scrolls the
// page with the plain wheel as everywhere else.
CORVALEN_API void claim_wheel(QWidget* w);
CORVALEN_API bool wheel_claimed(const QWidget* w);

}  // namespace corvalen::ui
