#include "ascii_xyz_viewer/depth_map.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/qstring.h"
#include "widgets/figure.h"

namespace corvalen::xyz {
namespace {

constexpr double kBarWidth = 14.0;
constexpr double kTickLength = 3.0;
constexpr double kGap = 4.0;
constexpr double kHistogramWidth = 150.0;
constexpr double kRingRadius = 6.0;
constexpr int kMaxMerge = 20;

// Perceptually even, readable in grey: viridis at nine stops.
constexpr unsigned char kStops[][3] = {{68, 1, 84},    {71, 44, 122},  {59, 81, 139},  {44, 113, 142}, {33, 144, 141},
                                       {39, 173, 129}, {92, 200, 99},  {170, 220, 50}, {253, 231, 37}};

// Ticks and text of the count axis.
QString count_text(double v) {
  if (v >= 1e6) return QString::fromStdString(fmt::format("{:g}M", v / 1e6));
  if (v >= 1e3) return QString::fromStdString(fmt::format("{:g}k", v / 1e3));
  return QString::fromStdString(fmt::format("{:g}", v));
}

}  // namespace

QColor depth_colour(double t) {
  if (!(t >= 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  const double at = t * 8.0;
  const int k = std::min(7, static_cast<int>(at));
  const double f = at - k;
  auto mix = [&](int c) { return static_cast<int>(std::lround(kStops[k][c] + (kStops[k + 1][c] - kStops[k][c]) * f)); };
  return QColor(mix(0), mix(1), mix(2));
}

DepthMapContent::DepthMapContent(const PointFileSummary& summary, const ScanOptions& options, std::string file_name)
    : map_(summary.map), file_name_(std::move(file_name)), depth_col_(options.depth_col), names_(summary.names) {
  if (options.flag_depth) {
    for (const auto& f : summary.flagged) {
      if (f.placed) rings_.emplace_back(f.x, f.y);
    }
  }
  std::uint64_t most = 0;
  std::uint64_t least = 0;
  for (const auto c : map_->bins) {
    if (c == 0) continue;
    most = std::max(most, c);
    least = least == 0 ? c : std::min(least, c);
  }
  log_counts_ = least > 0 && most > 100 * least;
  layers_.resize(kMaxMerge + 1);
}

std::string DepthMapContent::label(std::size_t column, const char* fallback) const {
  if (column < names_.size() && !names_[column].empty()) return fmt::format("Col {} ({})", column, names_[column]);
  return fmt::format("Col {} ({})", column, fallback);
}

double DepthMapContent::cell_width() const { return std::ldexp(1.0, map_->level); }

std::string DepthMapContent::title() const { return "Depth map \u2014 " + file_name_; }
std::string DepthMapContent::x_title() const { return label(0, "east"); }
std::string DepthMapContent::y_title() const { return label(1, "north"); }

std::optional<QRectF> DepthMapContent::extent() const {
  return QRectF(QPointF(map_->x_min, map_->y_min), QPointF(map_->x_max, map_->y_max));
}

const DepthMapContent::Layer& DepthMapContent::layer(int merge) const {
  merge = std::clamp(merge, 0, kMaxMerge);
  std::lock_guard lock(layers_mutex_);
  if (layers_[merge]) return *layers_[merge];
  const DepthMap& m = *map_;
  auto layer = std::make_unique<Layer>();
  layer->merge = merge;
  layer->i0 = m.i0 >> merge;
  layer->j0 = m.j0 >> merge;
  const auto w = static_cast<int>(((m.i0 + m.width - 1) >> merge) - layer->i0 + 1);
  const auto h = static_cast<int>(((m.j0 + m.height - 1) >> merge) - layer->j0 + 1);
  // Means weighted by their counts: a merged cell is the mean of its points.
  std::vector<double> sums(static_cast<std::size_t>(w) * h, 0.0);
  std::vector<std::uint64_t> counts(sums.size(), 0);
  for (int j = 0; j < m.height; ++j) {
    const auto lj = static_cast<std::size_t>(((m.j0 + j) >> merge) - layer->j0);
    for (int i = 0; i < m.width; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * m.width + i;
      if (m.count[k] == 0) continue;
      const std::size_t l = lj * w + static_cast<std::size_t>(((m.i0 + i) >> merge) - layer->i0);
      sums[l] += static_cast<double>(m.mean[k]) * m.count[k];
      counts[l] += m.count[k];
    }
  }
  layer->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  layer->image.fill(Qt::transparent);
  const double lo = m.value_min;
  const double span = m.value_max - m.value_min;
  for (int j = 0; j < h; ++j) {
    auto* line = reinterpret_cast<QRgb*>(layer->image.scanLine(h - 1 - j));
    for (int i = 0; i < w; ++i) {
      const std::size_t l = static_cast<std::size_t>(j) * w + i;
      if (counts[l] == 0) continue;
      const double mean = sums[l] / static_cast<double>(counts[l]);
      line[i] = depth_colour(span > 0.0 ? (mean - lo) / span : 0.5).rgba();
    }
  }
  layers_[merge] = std::move(layer);
  return *layers_[merge];
}

void DepthMapContent::paint_data(QPainter& p, const PlanTransform& t) const {
  // Cells of about a device pixel or more: merge map cells while they are smaller.
  const double ratio = p.device()->devicePixelRatioF() * std::abs(p.worldTransform().m11());
  const double device_cell = t.scale * cell_width() * (ratio > 0.0 ? ratio : 1.0);
  int merge = 0;
  while (merge < kMaxMerge && device_cell * std::ldexp(1.0, merge) < 1.0) ++merge;
  const Layer& l = layer(merge);
  const double s = std::ldexp(cell_width(), merge);
  const QPointF a = t.unmap(t.area.topLeft());
  const QPointF b = t.unmap(t.area.bottomRight());
  const QRectF v(QPointF(a.x(), b.y()), QPointF(b.x(), a.y()));  // the data rectangle shown
  const auto w = static_cast<std::int64_t>(l.image.width());
  const auto h = static_cast<std::int64_t>(l.image.height());
  const std::int64_t i_from = std::max<std::int64_t>(l.i0, static_cast<std::int64_t>(std::floor(std::max(v.left() / s, -4e18))));
  const std::int64_t i_to = std::min<std::int64_t>(l.i0 + w - 1, static_cast<std::int64_t>(std::floor(std::min(v.right() / s, 4e18))));
  const std::int64_t j_from = std::max<std::int64_t>(l.j0, static_cast<std::int64_t>(std::floor(std::max(v.top() / s, -4e18))));
  const std::int64_t j_to = std::min<std::int64_t>(l.j0 + h - 1, static_cast<std::int64_t>(std::floor(std::min(v.bottom() / s, 4e18))));
  if (i_from <= i_to && j_from <= j_to) {
    const QRectF source(static_cast<double>(i_from - l.i0), static_cast<double>(l.j0 + h - 1 - j_to),
                        static_cast<double>(i_to - i_from + 1), static_cast<double>(j_to - j_from + 1));
    const QRectF target(t.map(static_cast<double>(i_from) * s, static_cast<double>(j_to + 1) * s),
                        t.map(static_cast<double>(i_to + 1) * s, static_cast<double>(j_from) * s));
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A PDF would store the cells as JPEG otherwise: blurred edges, shifted colours.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(target, l.image, source);
    p.restore();
  }
  if (!rings_.empty()) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const QPointF& r : rings_) {
      const QPointF at = t.map(r.x(), r.y());
      p.setPen(QPen(QColor(255, 255, 255, 220), 3.2));
      p.drawEllipse(at, kRingRadius, kRingRadius);
      p.setPen(QPen(QColor("#d62728"), 1.6));
      p.drawEllipse(at, kRingRadius, kRingRadius);
    }
    p.restore();
  }
}

namespace {

figure::Ticks value_ticks(const DepthMap& m, double height) {
  return figure::ticks(m.value_min, m.value_max, std::max(2, static_cast<int>(height / 40.0)));
}

}  // namespace

double DepthMapContent::side_width(QPainter& p) const {
  const QFontMetricsF fm(figure::font(8, p.device()), p.device());
  double labels = fm.horizontalAdvance(QStringLiteral("0000"));
  for (const int n : {4, 8, 12}) {
    const figure::Ticks ticks = figure::ticks(map_->value_min, map_->value_max, n);
    for (const double v : ticks.values) labels = std::max(labels, fm.horizontalAdvance(figure::tick_text(v, ticks.decimals)));
  }
  const QFontMetricsF head(figure::font(8, p.device(), true), p.device());
  const double heading = head.horizontalAdvance(qs(label(depth_col_, "depth")));
  return std::max(kBarWidth + kTickLength + kGap + labels + 3 * kGap + kHistogramWidth, heading);
}

void DepthMapContent::paint_side(QPainter& p, const QRectF& area) const {
  const DepthMap& m = *map_;
  p.save();
  const QFont tick_font = figure::font(8, p.device());
  const QFont head_font = figure::font(8, p.device(), true);
  const QFontMetricsF fm(tick_font, p.device());
  const QFontMetricsF head_fm(head_font, p.device());
  const QColor ink(figure::kInkColor);
  const QColor muted(figure::kMutedColor);

  // Heading: the column, the cell size and, with rings, what they mark.
  double y = area.top();
  p.setPen(ink);
  p.setFont(head_font);
  p.drawText(QRectF(area.left(), y, area.width(), head_fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             qs(label(depth_col_, "depth")));
  y += head_fm.height();
  p.setFont(tick_font);
  p.setPen(muted);
  const std::string cell = fmt::format("{:g}", cell_width());
  p.drawText(QRectF(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             qs("mean per " + cell + " \u00d7 " + cell + " cell"));
  y += fm.height();
  if (!rings_.empty()) {
    const double r = 4.0;
    p.setPen(QPen(QColor("#d62728"), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(area.left() + r + 1.0, y + fm.height() / 2.0), r, r);
    p.setPen(muted);
    p.drawText(QRectF(area.left() + 2 * r + 6.0, y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("listed outliers"));
    y += fm.height();
  }
  y += 8.0;

  const double bottom = area.bottom() - kTickLength - 2.0 - 2 * fm.height();
  const QRectF bar(area.left(), y, kBarWidth, std::max(10.0, bottom - y));
  const double span = m.value_max - m.value_min;
  auto value_y = [&](double v) { return span > 0.0 ? bar.bottom() - (v - m.value_min) / span * bar.height() : bar.center().y(); };

  // The colour bar, from the minimum at the bottom to the maximum at the top.
  QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
  for (int k = 0; k <= 8; ++k) gradient.setColorAt(k / 8.0, depth_colour(k / 8.0));
  p.setPen(Qt::NoPen);
  p.setBrush(span > 0.0 ? QBrush(gradient) : QBrush(depth_colour(0.5)));
  p.drawRect(bar);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
  p.drawRect(bar);

  // Value ticks, in the file's own values.
  figure::Ticks ticks = value_ticks(m, bar.height());
  if (!(span > 0.0)) ticks = {{m.value_min}, 4};
  double labels_right = bar.right() + kTickLength + kGap;
  p.setFont(tick_font);
  for (const double v : ticks.values) {
    const double ty = value_y(v);
    p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
    p.drawLine(QPointF(bar.right(), ty), QPointF(bar.right() + kTickLength, ty));
    const QString text = figure::tick_text(v, ticks.decimals);
    p.setPen(ink);
    p.drawText(QPointF(bar.right() + kTickLength + kGap, ty + fm.ascent() / 2.0 - 1.0), text);
    labels_right = std::max(labels_right, bar.right() + kTickLength + kGap + fm.horizontalAdvance(text));
  }

  // The histogram on the same value axis: counts grow to the right.
  const double left = labels_right + 3 * kGap;
  const QRectF hist(left, bar.top(), std::max(20.0, area.right() - left), bar.height());
  std::uint64_t most = 0;
  for (const auto c : m.bins) most = std::max(most, c);
  const double log_low = std::log10(0.5);
  auto length = [&](double count) {
    if (count <= 0.0 || most == 0) return 0.0;
    if (log_counts_) return (std::log10(count) - log_low) / (std::log10(static_cast<double>(most)) - log_low) * hist.width();
    return count / static_cast<double>(most) * hist.width();
  };
  p.setPen(Qt::NoPen);
  for (int b = 0; b < 64; ++b) {
    if (m.bins[b] == 0) continue;
    const double y0 = span > 0.0 ? bar.bottom() - (b + 1) / 64.0 * bar.height() : bar.top();
    const double y1 = span > 0.0 ? bar.bottom() - b / 64.0 * bar.height() : bar.bottom();
    p.setBrush(depth_colour(span > 0.0 ? (b + 0.5) / 64.0 : 0.5));
    p.drawRect(QRectF(QPointF(hist.left(), y0), QPointF(hist.left() + length(static_cast<double>(m.bins[b])), y1)));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
  p.drawRect(hist);

  // The count axis under it.
  std::vector<double> count_ticks;
  if (log_counts_) {
    const int top = static_cast<int>(std::floor(std::log10(static_cast<double>(std::max<std::uint64_t>(most, 1)))));
    const int step = std::max(1, (top + 3) / 4);
    for (int e = 0; e <= top; e += step) count_ticks.push_back(std::pow(10.0, e));
  } else if (most > 0) {
    count_ticks = figure::ticks(0.0, static_cast<double>(most), 3).values;
  }
  p.setFont(tick_font);
  for (const double c : count_ticks) {
    const double x = hist.left() + length(c);
    p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
    p.drawLine(QPointF(x, hist.bottom()), QPointF(x, hist.bottom() + kTickLength));
    const QString text = c == 0.0 ? QStringLiteral("0") : count_text(c);
    const double tw = fm.horizontalAdvance(text);
    p.setPen(ink);
    p.drawText(QPointF(std::min(x - tw / 2.0, area.right() - tw), hist.bottom() + kTickLength + 1.0 + fm.ascent()), text);
  }
  p.setPen(muted);
  p.drawText(QRectF(hist.left(), hist.bottom() + kTickLength + 1.0 + fm.height(), hist.width(), fm.height()),
             Qt::AlignHCenter | Qt::AlignVCenter, log_counts_ ? QStringLiteral("count (log)") : QStringLiteral("count"));
  p.restore();
}

std::shared_ptr<const DepthMapContent> depth_map_content(const PointFileSummary& summary, const ScanOptions& options,
                                                         const std::string& file_name) {
  if (!summary.map) return nullptr;
  return std::make_shared<DepthMapContent>(summary, options, file_name);
}

}  // namespace corvalen::xyz
