/*
 * Gives the figures their fonts, tick positions and tick labels. The tick search also returns the
 * number of decimals, which is meant to be handed on to the tick text.
 */
#include "widgets/figure.h"

#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace corvalen::figure {

QFont font(double points, const QPaintDevice* device, bool bold) {
  QFont f(QStringLiteral("Segoe UI"));
  const int dpi = device != nullptr && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
  // Qt scales point sizes by the device's resolution, and this cancels it: 9 points at 192 dpi
  // become 4.5, still 12 pixels.
  f.setPointSizeF(points * kDpi / dpi);
  f.setBold(bold);
  return f;
}

Ticks ticks(double lo, double hi, int max_ticks) {
  Ticks out;
  max_ticks = std::max(max_ticks, 2);
  const double span = hi - lo;
  // An empty, reversed, infinite or nan span yields no ticks, which also keeps the logarithm below
  // defined.
  if (!(span > 0.0) || !std::isfinite(span)) return out;
  const double raw = span / (max_ticks - 1);
  const int e0 = static_cast<int>(std::floor(std::log10(raw)));
  static const double kSteps[] = {1.0, 2.0, 2.5, 5.0};
  // Steps are tried from fine to coarse and the first that fits wins. For 0 to 10 with 6 ticks,
  // raw is 2; steps 0.1 to 1 give too many values, and 2 gives exactly six.
  for (int e = e0 - 1; e <= e0 + 2; ++e) {
    for (const double m : kSteps) {
      // step = m * 10^e, kept exact for negative e by dividing.
      const double scale = std::pow(10.0, std::abs(e));
      const double step = e >= 0 ? m * scale : m / scale;
      // Whole multiples count in integers: far from zero (2^53 steps and
      // more) adding one to a double no longer moves it.
      const double from = std::ceil(lo / step - 1e-9), to = std::floor(hi / step + 1e-9);
      // Keeps the casts below within the range of long long; a step too fine for that is passed
      // over.
      if (!(std::abs(from) < 9e18 && std::abs(to) < 9e18)) continue;
      const long long first = static_cast<long long>(from), last = static_cast<long long>(to);
      if (last - first + 1 > max_ticks) continue;
      for (long long k = first; k <= last; ++k) {
        const double multiple = static_cast<double>(k);
        out.values.push_back(e >= 0 ? multiple * m * scale : multiple * m / scale);
      }
      out.decimals = e >= 0 ? 0 : -e + (m == 2.5 ? 1 : 0);
      return out;
    }
  }
  return out;
}

QString tick_text(double v, int decimals) {
  std::string s = fmt::format("{:.{}f}", v, decimals);
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0.0"
  QString q = QString::fromStdString(s);
  if (q.startsWith(QLatin1Char('-'))) q.replace(0, 1, QChar(0x2212));
  return q;
}

}  // namespace corvalen::figure
