/*
 * Draws a binned depth map in plan and, beside it, a panel with the colour bar, the value
 * histogram and the headings. The constructor fixes the colour limits first, then the histogram
 * bins within them and the choice of a linear or logarithmic count axis. paint_data picks how far
 * to merge cells for the painter's scale, takes the matching image from layer(), which builds it
 * on first use and keeps it, and draws the outlier rings on top. It also records what it drew, and
 * paint_side reads that for its heading, so the panel matches the map when it is painted second.
 */
#include "ascii_xyz_viewer/depth_map.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/qstring.h"
#include "core/number_text.h"
#include "widgets/figure.h"

namespace corvalen::xyz {
namespace {

constexpr double kBarWidth = 14.0;
constexpr double kTickLength = 3.0;
constexpr double kGap = 4.0;
constexpr double kHistogramWidth = 150.0;
constexpr double kRingRadius = 6.0;
// Each merge step doubles the cell width, so step 20 joins 2^20 = 1,048,576 map cells along each
// axis. layers_ has one slot per step from 0 to this number.
constexpr int kMaxMerge = 20;

// Perceptually even, readable in grey: viridis at nine stops.
constexpr unsigned char kStops[][3] = {{68, 1, 84},    {71, 44, 122},  {59, 81, 139},  {44, 113, 142}, {33, 144, 141},
                                       {39, 173, 129}, {92, 200, 99},  {170, 220, 50}, {253, 231, 37}};

// Ticks and text of the count axis.
QString count_text(double v) {
  // The g format drops trailing zeros and keeps six significant digits: 1500 becomes "1.5k" and
  // 2000000 becomes "2M".
  if (v >= 1e6) return QString::fromStdString(fmt::format("{:g}M", v / 1e6));
  if (v >= 1e3) return QString::fromStdString(fmt::format("{:g}k", v / 1e3));
  return QString::fromStdString(fmt::format("{:g}", v));
}

}  // namespace

// Blends linearly between neighbouring stops. For t = 0.3, at is 2.4, so the colour lies 0.4 of
// the way from stop 2 to stop 3: (53, 94, 140).
QColor depth_colour(double t) {
  // The negated test also catches not-a-number, which would pass a plain t < 0 and then be
  // converted to an int.
  if (!(t >= 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  const double at = t * 8.0;
  // At t = 1, at is 8; holding k at 7 gives f = 1, the last stop exactly, and keeps k + 1 inside
  // the nine entries.
  const int k = std::min(7, static_cast<int>(at));
  const double f = at - k;
  auto mix = [&](int c) { return static_cast<int>(std::lround(kStops[k][c] + (kStops[k + 1][c] - kStops[k][c]) * f)); };
  return QColor(mix(0), mix(1), mix(2));
}

namespace {

// The summary lists at most kListedFlags rows, so a file with more flagged rows gets rings for the
// first ones alone. Rows without finite x and y have no place on the map and are passed over.
std::vector<QPointF> rings_of(const PointFileSummary& summary, const ScanOptions& options) {
  std::vector<QPointF> rings;
  if (options.flag_depth) {
    for (const auto& f : summary.flagged) {
      if (f.placed) rings.emplace_back(f.x, f.y);
    }
  }
  return rings;
}

}  // namespace

// summary.map must not be null, because the constructor this delegates to dereferences it.
// depth_map_content makes that check.
DepthMapContent::DepthMapContent(const PointFileSummary& summary, const ScanOptions& options, std::string file_name,
                                 bool full_range)
    : DepthMapContent(summary.map, rings_of(summary, options), summary.names, options.depth_col, std::move(file_name),
                      full_range) {}

DepthMapContent::DepthMapContent(std::shared_ptr<const DepthMap> map, std::vector<QPointF> rings,
                                 std::vector<std::string> names, std::size_t depth_col, std::string name,
                                 bool full_range)
    : map_(std::move(map)),
      file_name_(std::move(name)),
      depth_col_(depth_col),
      names_(std::move(names)),
      rings_(std::move(rings)),
      full_range_(full_range) {
  // The order matters from here on: the bins need the limits in range_, which depend on
  // full_range_, and the choice of count axis needs the bins.
  shown_merge_ = xyz::shown_merge(*map_);
  range_ = colour_range(*map_, full_range_);
  bins_ = histogram_bins(*map_, range_.lo, range_.hi);
  std::uint64_t most = 0;
  std::uint64_t least = 0;
  for (const auto c : bins_) {
    if (c == 0) continue;
    most = std::max(most, c);
    // Zero stands for "no bin seen yet", which works because empty bins were skipped above.
    least = least == 0 ? c : std::min(least, c);
  }
  // Beyond a ratio of 100 the small bins would vanish on a linear axis. Counts of 5 and 500 stay
  // linear; 5 and 501 go logarithmic.
  log_counts_ = least > 0 && most > 100 * least;
  // Sized once here; layer() hands out references after releasing its lock and relies on the slots
  // staying filled.
  layers_.resize(kMaxMerge + 1);
}

// The layers hold finished colours, so other limits need a new object with an empty layer cache.
// The binned map itself is shared, not copied.
std::shared_ptr<const DepthMapContent> DepthMapContent::with_full_range(bool full) const {
  return std::make_shared<DepthMapContent>(map_, rings_, names_, depth_col_, file_name_, full);
}

double DepthMapContent::shown_cell() const { return std::ldexp(cell_width(), shown_merge_); }

// The order of the cases decides the remark: a merge beyond the normal one reads "(zoomed out)"
// even for an automatic or asked size.
std::string DepthMapContent::cell_text(int merge) const {
  const std::string cell = fmt::format("{:g}", std::ldexp(cell_width(), merge));
  std::string text = "mean per " + cell + " \u00d7 " + cell + " cell";
  if (merge > shown_merge_) return text + " (zoomed out)";
  if (map_->asked_cell <= 0.0) return text + " (auto)";
  // Scaling by a power of two is exact short of overflow or underflow, so comparing the doubles
  // directly is sound. With 0.5 asked and cells of 1 shown, the text ends in "(0.5 asked: at most
  // 1,024 a side)".
  if (std::ldexp(cell_width(), merge) != map_->asked_cell) {
    return text + fmt::format(" ({:g} asked: at most 1,024 a side)", map_->asked_cell);
  }
  return text;
}

// The fallback serves files without column names as well as an empty name: "Col 2 (depth)".
std::string DepthMapContent::label(std::size_t column, const char* fallback) const {
  if (column < names_.size() && !names_[column].empty()) return fmt::format("Col {} ({})", column, names_[column]);
  return fmt::format("Col {} ({})", column, fallback);
}

double DepthMapContent::cell_width() const { return map_cell(*map_); }

std::string DepthMapContent::title() const { return "Depth map \u2014 " + file_name_; }
std::string DepthMapContent::x_title() const { return label(0, "east"); }
std::string DepthMapContent::y_title() const { return label(1, "north"); }

// y grows northwards here, so the rectangle's top() is the southern edge, y_min.
std::optional<QRectF> DepthMapContent::extent() const {
  return QRectF(QPointF(map_->x_min, map_->y_min), QPointF(map_->x_max, map_->y_max));
}

const DepthMapContent::Layer& DepthMapContent::layer(int merge) const {
  merge = std::clamp(merge, 0, kMaxMerge);
  // Held while the image is built, so two threads painting the same content cannot both fill one
  // slot.
  std::lock_guard lock(layers_mutex_);
  if (layers_[merge]) return *layers_[merge];
  const CellGrid g = merged_cells(*map_, merge);
  auto layer = std::make_unique<Layer>();
  layer->merge = merge;
  layer->i0 = g.i0;
  layer->j0 = g.j0;
  const int w = g.width;
  const int h = g.height;
  // The colours written below are opaque, so their plain ARGB values are also valid premultiplied
  // ones.
  layer->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels; cells without points are skipped below and must
  // show as transparent.
  layer->image.fill(Qt::transparent);
  const double lo = range_.lo;
  const double span = range_.hi - range_.lo;
  // The list of dots is filled just for sparse maps. paint_data takes an empty list to mean that
  // it must draw the image.
  const bool dots = g.occupied <= kDotCells;
  for (int j = 0; j < h; ++j) {
    // Image rows run downwards and map rows northwards, so row j = 0 goes to the last scan line.
    // The source rectangle in paint_data relies on this flip.
    auto* line = reinterpret_cast<QRgb*>(layer->image.scanLine(h - 1 - j));
    for (int i = 0; i < w; ++i) {
      const std::size_t l = static_cast<std::size_t>(j) * w + i;
      if (g.count[l] == 0) continue;
      // Values beyond the limits take the end colours (depth_colour clamps).
      line[i] = depth_colour(span > 0.0 ? (g.mean[l] - lo) / span : 0.5).rgba();
      if (dots) {
        // Lattice index to cell centre: with g.i0 = 10, i = 3 and cells 2 wide, x is 13.5 * 2 =
        // 27.
        layer->dots.emplace_back(QPointF((static_cast<double>(g.i0 + i) + 0.5) * g.cell,
                                         (static_cast<double>(g.j0 + j) + 0.5) * g.cell),
                                 line[i]);
      }
    }
  }
  layers_[merge] = std::move(layer);
  return *layers_[merge];
}

void DepthMapContent::paint_data(QPainter& p, const PlanTransform& t) const {
  // Cells of about a device pixel or more: merge map cells while they are smaller.
  const double ratio = p.device()->devicePixelRatioF() * std::abs(p.worldTransform().m11());
  // Cell width in device pixels, counting both the screen's pixel ratio and the painter's own
  // scaling. A ratio of 0, as under a quarter turn, counts as 1.
  const double device_cell = t.scale * cell_width() * (ratio > 0.0 ? ratio : 1.0);
  // Starts at the normal merge, so zooming in never shows finer cells than that. From 0 with cells
  // of 0.2 pixel, the sizes 0.4, 0.8 and 1.6 follow and the loop stops at 3.
  int merge = shown_merge_;
  while (merge < kMaxMerge && device_cell * std::ldexp(1.0, merge) < 1.0) ++merge;
  drawn_merge_ = merge;
  const Layer& l = layer(merge);
  const double s = std::ldexp(cell_width(), merge);
  // Once the cells are drawn at least kDotSize wide, even a sparse map changes from dots to the
  // image.
  drawn_dots_ = !l.dots.empty() && s * t.scale < kDotSize;
  if (drawn_dots_) {
    // Few cells, each smaller than a dot: dots with a dark edge, visible on white.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(40, 40, 40), 1.0));
    for (const auto& [centre, rgb] : l.dots) {
      p.setBrush(QColor::fromRgba(rgb));
      p.drawEllipse(t.map(centre.x(), centre.y()), kDotSize / 2.0, kDotSize / 2.0);
    }
    p.restore();
    paint_rings(p, t);
    return;
  }
  const QPointF a = t.unmap(t.area.topLeft());
  const QPointF b = t.unmap(t.area.bottomRight());
  // The screen's top left has the larger y, so the corners swap their y values; v.top() is then
  // the smallest y shown.
  const QRectF v(QPointF(a.x(), b.y()), QPointF(b.x(), a.y()));  // the data rectangle shown
  const auto w = static_cast<std::int64_t>(l.image.width());
  const auto h = static_cast<std::int64_t>(l.image.height());
  // The cells in view, cut to those the layer has: a view from 25 to 57 with cells 10 wide gives
  // indices 2 to 5. The lower ends are bounded at -4e18 and the upper ends at 4e18, because
  // converting a double beyond the int64 range is undefined.
  const std::int64_t i_from = std::max<std::int64_t>(l.i0, static_cast<std::int64_t>(std::floor(std::max(v.left() / s, -4e18))));
  const std::int64_t i_to = std::min<std::int64_t>(l.i0 + w - 1, static_cast<std::int64_t>(std::floor(std::min(v.right() / s, 4e18))));
  const std::int64_t j_from = std::max<std::int64_t>(l.j0, static_cast<std::int64_t>(std::floor(std::max(v.top() / s, -4e18))));
  const std::int64_t j_to = std::min<std::int64_t>(l.j0 + h - 1, static_cast<std::int64_t>(std::floor(std::min(v.bottom() / s, 4e18))));
  // Fails when the view lies wholly beside the layer; the image is then skipped, but the rings are
  // still painted.
  if (i_from <= i_to && j_from <= j_to) {
    // In image pixels, counted from the northern row: with l.j0 = 0, 10 rows and j_to = 7, the
    // source starts at pixel row 2.
    const QRectF source(static_cast<double>(i_from - l.i0), static_cast<double>(l.j0 + h - 1 - j_to),
                        static_cast<double>(i_to - i_from + 1), static_cast<double>(j_to - j_from + 1));
    // Spans the same whole cells as the source, hence the + 1 for the far edges, so cells keep
    // their true place and size. It can reach up to a cell beyond the view.
    const QRectF target(t.map(static_cast<double>(i_from) * s, static_cast<double>(j_to + 1) * s),
                        t.map(static_cast<double>(i_to + 1) * s, static_cast<double>(j_from) * s));
    p.save();
    // Smoothing would blend neighbouring cells into colours that stand for no mean, and blur the
    // edges against empty cells.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A PDF would store the cells as JPEG otherwise: blurred edges, shifted colours.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(target, l.image, source);
    p.restore();
  }
  paint_rings(p, t);
}

// The radius is in painter units, so rings keep their size at any zoom. The wider white stroke
// goes first and leaves a pale rim around the red one, visible on dark and light cells.
void DepthMapContent::paint_rings(QPainter& p, const PlanTransform& t) const {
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

// About one tick per 40 units of height, and at least two asked for: a bar 200 high asks for 5.
figure::Ticks value_ticks(const ValueRange& r, double height) {
  return figure::ticks(r.lo, r.hi, std::max(2, static_cast<int>(height / 40.0)));
}

}  // namespace

// The bar's height, and with it the number of ticks, is not known here. Labels are therefore
// measured for three tick counts, as the decimals can change with the spacing, and the widest one
// counts.
double DepthMapContent::side_width(QPainter& p) const {
  const QFontMetricsF fm(figure::font(8, p.device()), p.device());
  double labels = fm.horizontalAdvance(QStringLiteral("0000"));
  for (const int n : {4, 8, 12}) {
    const figure::Ticks ticks = figure::ticks(range_.lo, range_.hi, n);
    for (const double v : ticks.values) labels = std::max(labels, fm.horizontalAdvance(figure::tick_text(v, ticks.decimals)));
  }
  const QFontMetricsF head(figure::font(8, p.device(), true), p.device());
  const double heading = head.horizontalAdvance(qs(label(depth_col_, "depth")));
  const double cell = fm.horizontalAdvance(qs(cell_text(kMaxMerge)));
  return std::max({kBarWidth + kTickLength + kGap + labels + 3 * kGap + kHistogramWidth, heading, cell});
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
  // A negative value means that no map has been painted yet; the heading then names the normal
  // cell size.
  const int drawn = drawn_merge_.load();
  p.drawText(QRectF(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             qs(cell_text(drawn < 0 ? shown_merge_ : drawn) + (drawn_dots_ ? ", as dots" : "")));
  y += fm.height();
  p.drawText(QRectF(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             full_range_ ? QStringLiteral("colours: full range") : QStringLiteral("colours: 2nd\u201398th percentile"));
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

  // Room above and below the bar for the marks of clipped ends.
  const double mark = kBarWidth * 0.9;
  const double top = y + (range_.high_clipped ? mark + fm.height() : 0.0);
  // Keeps room under the bar for the count axis: its tick marks, a line of numbers and a line for
  // the title.
  const double bottom = area.bottom() - kTickLength - 2.0 - 2 * fm.height() -
                        (range_.low_clipped ? mark + fm.height() : 0.0);
  const QRectF bar(area.left(), top, kBarWidth, std::max(10.0, bottom - top));
  const double lo_value = range_.lo;
  const double span = range_.hi - range_.lo;
  // With limits 10 and 30, the value 15 sits a quarter of the way up. When both limits are equal,
  // the mark goes to the middle instead of dividing by zero.
  auto value_y = [&](double v) { return span > 0.0 ? bar.bottom() - (v - lo_value) / span * bar.height() : bar.center().y(); };

  // Clipped ends: a triangle in the end colour beyond the bar, with the
  // extreme value and how many values lie beyond the limit.
  auto clipped_end = [&](bool high) {
    const double base_y = high ? bar.top() : bar.bottom();
    const double tip_y = high ? base_y - mark : base_y + mark;
    QPolygonF tri;
    tri << QPointF(bar.left(), base_y) << QPointF(bar.right(), base_y) << QPointF(bar.center().x(), tip_y);
    p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
    p.setBrush(depth_colour(high ? 1.0 : 0.0));
    p.drawPolygon(tri);
    // The extreme comes from the whole depth column, not from the colour limits, so it shows how
    // far the values run past the bar.
    const double value = high ? m.value_max : m.value_min;
    const std::uint64_t beyond = high ? range_.above : range_.below;
    const QString text = qs(fmt::format("{} {:g} ({} {})", high ? "max" : "min", value,
                                        group_thousands(std::to_string(beyond)), high ? "above" : "below"));
    p.setPen(muted);
    p.setFont(tick_font);
    const double text_y = high ? tip_y - fm.height() : tip_y;
    p.drawText(QRectF(area.left(), text_y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  };
  if (range_.high_clipped) clipped_end(true);
  if (range_.low_clipped) clipped_end(false);

  // The colour bar, from the minimum at the bottom to the maximum at the top.
  QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
  // The stops sit at the same eighths as those of depth_colour, so the gradient between them
  // follows the colours of the cells.
  for (int k = 0; k <= 8; ++k) gradient.setColorAt(k / 8.0, depth_colour(k / 8.0));
  p.setPen(Qt::NoPen);
  // With a single value the bar takes the middle colour, the same one layer() gives the cells in
  // that case.
  p.setBrush(span > 0.0 ? QBrush(gradient) : QBrush(depth_colour(0.5)));
  p.drawRect(bar);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
  p.drawRect(bar);

  // Value ticks, in the file's own values.
  figure::Ticks ticks = value_ticks(range_, bar.height());
  // Equal limits leave no interval to divide, so the one value gets the one tick.
  if (!(span > 0.0)) ticks = {{range_.lo}, 4};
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
  for (const auto c : bins_) most = std::max(most, c);
  // The logarithmic axis starts at half a count, since log10(1) = 0 would leave a bin of one value
  // without length. With a largest count of 1000, a count of 1 takes 0.301 / 3.301, about 9% of
  // the width.
  const double log_low = std::log10(0.5);
  auto length = [&](double count) {
    if (count <= 0.0 || most == 0) return 0.0;
    if (log_counts_) return (std::log10(count) - log_low) / (std::log10(static_cast<double>(most)) - log_low) * hist.width();
    return count / static_cast<double>(most) * hist.width();
  };
  p.setPen(Qt::NoPen);
  for (int b = 0; b < 64; ++b) {
    if (bins_[b] == 0) continue;
    // Bin 0 lies at the bottom and each bin takes 1/64 of the bar's height, so the histogram lines
    // up with the value ticks.
    const double y0 = span > 0.0 ? bar.bottom() - (b + 1) / 64.0 * bar.height() : bar.top();
    const double y1 = span > 0.0 ? bar.bottom() - b / 64.0 * bar.height() : bar.bottom();
    p.setBrush(depth_colour(span > 0.0 ? (b + 0.5) / 64.0 : 0.5));
    p.drawRect(QRectF(QPointF(hist.left(), y0), QPointF(hist.left() + length(static_cast<double>(bins_[b])), y1)));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
  p.drawRect(hist);

  // The count axis under it.
  std::vector<double> count_ticks;
  if (log_counts_) {
    const int top = static_cast<int>(std::floor(std::log10(static_cast<double>(std::max<std::uint64_t>(most, 1)))));
    // Thins out the powers of ten as counts grow: a largest count of 20,000 gives top = 4 and step
    // 1, while 300,000 gives top = 5 and step 2, with ticks at 1, 100 and 10k.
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
    // Centred under its tick, but moved left where it would run past the panel's right edge.
    p.drawText(QPointF(std::min(x - tw / 2.0, area.right() - tw), hist.bottom() + kTickLength + 1.0 + fm.ascent()), text);
  }
  p.setPen(muted);
  p.drawText(QRectF(hist.left(), hist.bottom() + kTickLength + 1.0 + fm.height(), hist.width(), fm.height()),
             Qt::AlignHCenter | Qt::AlignVCenter, log_counts_ ? QStringLiteral("count (log)") : QStringLiteral("count"));
  p.restore();
}

std::shared_ptr<const DepthMapContent> depth_map_content(const PointFileSummary& summary, const ScanOptions& options,
                                                         const std::string& file_name, bool full_range) {
  // Without a map there is nothing to draw, and the constructor would dereference null. Callers
  // must expect a null result; map_notice gives the reason in words.
  if (!summary.map) return nullptr;
  return std::make_shared<DepthMapContent>(summary, options, file_name, full_range);
}

}  // namespace corvalen::xyz
