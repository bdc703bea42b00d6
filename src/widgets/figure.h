// What every picture of the tools shares: sizes in points drawn at 96 dots
// per inch whatever the device, the figure's colours, tick steps and tick
// text, so the 3-D view and the plan views read alike on screen, in PNG,
// SVG and PDF.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

#include "core/export.h"

class QPaintDevice;

namespace corvalen::figure {

inline constexpr double kDpi = 96.0;
inline constexpr const char* kBackground = "#f5f7fa";
inline constexpr const char* kFrameColor = "#555555";
inline constexpr const char* kGridColor = "#d5dbe3";
inline constexpr const char* kInkColor = "#222222";
inline constexpr const char* kMutedColor = "#666666";

// Points as pixels of the figure.
inline double px(double points) { return points * kDpi / 72.0; }

// A font of `points` size as the figure shows it on any device.
CORVALEN_API QFont font(double points, const QPaintDevice* device, bool bold = false);

// Tick values of a span: at most max_ticks multiples of a step of 1, 2, 2.5
// or 5 times a power of ten, and the decimals that step needs.
struct Ticks {
  std::vector<double> values;
  int decimals = 0;
};
CORVALEN_API Ticks ticks(double lo, double hi, int max_ticks);

// Tick text: fixed decimals and a true minus sign, never "−0".
CORVALEN_API QString tick_text(double v, int decimals);

}  // namespace corvalen::figure
