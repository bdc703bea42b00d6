/*
 * Paints survey tracks in plan view, one coloured line set per device, with marks for starts,
 * ends, FIX events and gaps between files, and a legend beside them. The constructor fits the
 * styles to the devices, so the painting code can index both with one number. paint_data draws in
 * layers from lines up to labels, since later strokes cover earlier ones. The legend goes another
 * way: legend_texts builds the wording, entries_of pairs each text with a symbol by position, and
 * side_width and paint_side both work from those entries. Those two functions therefore have to
 * agree on order and conditions.
 */
#include "core/qstring.h"
#include "hsx_analyzer/hsx_track_plot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "widgets/figure.h"

namespace corvalen::hsx_analyzer {
namespace {

constexpr const char* kMarkColor = "#263238";  // FIX marks and the legend's symbols
constexpr const char* kGapColor = "#D32F2F";   // gaps in logging between files
constexpr double kLegendPad = 8.0;
constexpr double kSwatch = 22.0;
constexpr double kSwatchGap = 6.0;
constexpr double kMaxLegendText = 180.0;  // longer names are elided

// Only a count of exactly 1 takes the singular; 0 takes the plural.
std::string counted(std::uint64_t n, const char* one, const char* many) {
  return commas(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

// The mark helpers leave their own pen and brush set on the painter, so a caller sets both again
// before it draws anything else.
void start_mark(QPainter& p, QPointF at, const QColor& color) {
  p.setPen(QPen(color, figure::px(1.2)));
  p.setBrush(Qt::white);
  const double r = figure::px(3.2);
  p.drawEllipse(at, r, r);
}

void end_mark(QPainter& p, QPointF at, const QColor& color) {
  p.setPen(QPen(Qt::white, figure::px(0.6)));
  p.setBrush(color);
  const double h = figure::px(3.0);
  p.drawRect(QRectF(at.x() - h, at.y() - h, 2 * h, 2 * h));
}

void fix_mark(QPainter& p, QPointF at) {
  const double h = figure::px(3.4);
  QPolygonF diamond;
  // The diamond's corners in order, top, right, bottom, left; drawPolygon closes the last side
  // itself.
  diamond << QPointF(at.x(), at.y() - h) << QPointF(at.x() + h, at.y()) << QPointF(at.x(), at.y() + h)
          << QPointF(at.x() - h, at.y());
  p.setPen(QPen(Qt::white, figure::px(0.6)));
  p.setBrush(QColor(kMarkColor));
  p.drawPolygon(diamond);
}

QPen gap_pen() {
  QPen pen(QColor(kGapColor), figure::px(1.4));
  pen.setStyle(Qt::DashLine);
  return pen;
}

// The legend's entries: a symbol (or none, for a note) and a text.
struct Entry {
  enum class Symbol { Line, Start, End, Fix, Gap, Note };
  Symbol symbol;
  QColor color;
  std::string text;
};

}  // namespace

TrackPicture::TrackPicture(hsx::Track track, std::vector<TrackStyle> styles, std::string title, std::string units)
    : track_(std::move(track)), styles_(std::move(styles)), title_(std::move(title)), units_(std::move(units)) {
  // Padding or cutting to the device count makes styles_[k] valid for every device index k. With
  // three devices and two styles, the third gets an empty name and the mark colour. The count must
  // come from track_, because the parameter track has been moved from by now.
  styles_.resize(track_.devices.size(), {"", QColor(kMarkColor)});
}

std::string TrackPicture::x_title() const { return units_.empty() ? "Easting" : "Easting [" + units_ + "]"; }

std::string TrackPicture::y_title() const { return units_.empty() ? "Northing" : "Northing [" + units_ + "]"; }

std::optional<QRectF> TrackPicture::extent() const {
  if (!track_.extent || track_.empty()) return std::nullopt;
  const hsx::TrackExtent& e = *track_.extent;
  // The rectangle is in grid units with the smallest northing as its top(), so top and bottom are
  // swapped against what a reader of a map expects.
  return QRectF(QPointF(e.min_x, e.min_y), QPointF(e.max_x, e.max_y));
}

void TrackPicture::paint_data(QPainter& p, const PlanTransform& t) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  for (std::size_t k = 0; k < track_.devices.size(); ++k) {
    const hsx::DeviceTrack& d = track_.devices[k];
    const QColor color = styles_[k].color;
    QPen pen(color, figure::px(1.3));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Each pair is a half-open index range into d.points: 4 and 7 stand for points 4, 5 and 6, and
    // a difference of 1 means a single position. Ranges are drawn separately, so no line crosses
    // the break between them.
    for (const auto& [first, last] : d.lines()) {
      if (last - first == 1) {
        // A lone position between two gaps: a dot.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // A polyline through one point draws nothing, hence the ellipse. Its radius equals the
        // line's pen width, which makes the dot twice as wide as the line and easier to spot.
        const double r = figure::px(1.3);
        p.drawEllipse(t.map(d.points[first].x, d.points[first].y), r, r);
        continue;
      }
      QPolygonF line;
      line.reserve(static_cast<qsizetype>(last - first));
      for (std::size_t i = first; i < last; ++i) line << t.map(d.points[i].x, d.points[i].y);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(line);
    }
  }
  // Gaps between files under the marks, so that starts and ends stay readable.
  for (const TrackGap& g : gaps_) {
    p.setPen(gap_pen());
    p.setBrush(Qt::NoBrush);
    p.drawLine(t.map(g.from.x, g.from.y), t.map(g.to.x, g.to.y));
  }
  // Marks above every line: the start and end of each device, then the events.
  for (std::size_t k = 0; k < track_.devices.size(); ++k) {
    const hsx::DeviceTrack& d = track_.devices[k];
    if (d.points.empty()) continue;
    // The end goes down before the start, so on a track that returns to its beginning the start
    // circle lies on top. The square still shows there: its corners reach about 4.2 from the
    // centre, the circle with its outline only 3.8.
    end_mark(p, t.map(d.points.back().x, d.points.back().y), styles_[k].color);
    start_mark(p, t.map(d.points.front().x, d.points.front().y), styles_[k].color);
  }
  const QFont font = figure::font(7, p.device());
  const QFontMetricsF fm(font, p.device());
  p.setFont(font);
  // The margin of 20 keeps marks just outside the plot area, whose label may still reach into it;
  // events farther out are skipped before any text is measured.
  const QRectF visible = t.area.adjusted(-20, -20, 20, 20);
  for (const hsx::FixMark& f : track_.fixes) {
    const QPointF at = t.map(f.at.x, f.at.y);
    if (!visible.contains(at)) continue;
    fix_mark(p, at);
    const QString text = qs(f.label);
    // The label sits up and to the right of its mark. An offset of 4.5 clears the diamond, which
    // reaches 3.4 from its centre.
    const QRectF box(at.x() + figure::px(4.5), at.y() - figure::px(4.5) - fm.height(),
                     fm.horizontalAdvance(text) + 4.0, fm.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(box, 2.0, 2.0);
    p.setPen(QColor(figure::kInkColor));
    p.drawText(box, Qt::AlignCenter, text);
  }
  // A second pass over the gaps puts their labels above the FIX marks, while the dashed lines stay
  // below. Each label is centred on the midpoint of its line and its pale box interrupts the
  // dashes.
  for (const TrackGap& g : gaps_) {
    const QPointF at = (t.map(g.from.x, g.from.y) + t.map(g.to.x, g.to.y)) / 2.0;
    const QString text = qs(g.label);
    const QRectF box(at.x() - (fm.horizontalAdvance(text) + 4.0) / 2.0, at.y() - fm.height() / 2.0,
                     fm.horizontalAdvance(text) + 4.0, fm.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRoundedRect(box, 2.0, 2.0);
    p.setPen(QColor(kGapColor));
    p.drawText(box, Qt::AlignCenter, text);
  }
  p.restore();
}

std::vector<std::string> TrackPicture::legend_texts() const {
  std::vector<std::string> out;
  // A style without a name still adds its empty text, which keeps the later texts at the positions
  // entries_of expects.
  for (const auto& s : styles_) out.push_back(s.name);
  if (!track_.devices.empty()) {
    out.emplace_back("Start");
    out.emplace_back("End");
  }
  if (!track_.fixes.empty()) out.push_back("FIX event (" + commas(static_cast<std::int64_t>(track_.fixes.size())) + ")");
  if (!gaps_.empty()) out.push_back("Gap between files (" + commas(static_cast<std::int64_t>(gaps_.size())) + ")");
  if (track_.devices_left_out > 0) {
    out.push_back(counted(track_.devices_left_out, "position of further devices", "positions of further devices") +
                  " not drawn");
  }
  if (track_.fixes_unplaced > 0) {
    out.push_back(counted(track_.fixes_unplaced, "FIX event", "FIX events") + " without a position");
  }
  if (track_.fixes_left_out > 0) {
    out.push_back(counted(track_.fixes_left_out, "FIX event", "FIX events") + " beyond " +
                  commas(static_cast<std::int64_t>(hsx::TrackBuilder::kMaxFixes)) + " not drawn");
  }
  return out;
}

namespace {

// Takes the texts in the order legend_texts pushes them, under the same conditions. Two devices
// with FIX events and no gaps use texts 0 and 1 for lines, 2 and 3 for start and end, and 4 for
// the events; whatever follows becomes a note. A new kind of entry with a symbol has to be added
// in both functions at the same place, or symbols and texts shift against each other.
std::vector<Entry> entries_of(const TrackPicture& picture) {
  const auto texts = picture.legend_texts();
  std::vector<Entry> out;
  std::size_t i = 0;
  for (const auto& s : picture.styles()) out.push_back({Entry::Symbol::Line, s.color, texts[i++]});
  if (!picture.track().devices.empty()) {
    out.push_back({Entry::Symbol::Start, QColor(kMarkColor), texts[i++]});
    out.push_back({Entry::Symbol::End, QColor(kMarkColor), texts[i++]});
  }
  if (!picture.track().fixes.empty()) out.push_back({Entry::Symbol::Fix, QColor(kMarkColor), texts[i++]});
  if (!picture.gaps().empty()) out.push_back({Entry::Symbol::Gap, QColor(kGapColor), texts[i++]});
  for (; i < texts.size(); ++i) out.push_back({Entry::Symbol::Note, QColor(figure::kMutedColor), texts[i]});
  return out;
}

}  // namespace

double TrackPicture::side_width(QPainter& p) const {
  const QFontMetricsF fm(figure::font(8, p.device()), p.device());
  double widest = 0.0;
  for (const Entry& e : entries_of(*this)) {
    const double w = std::min(kMaxLegendText, fm.horizontalAdvance(qs(e.text)));
    // Notes have no symbol and start in its column, so they need 28 less than their text width. A
    // note of 180 asks for 152 here, the total becomes 16 + 28 + 152 = 196, and paint_side gives
    // it 196 - 16 = 180 again.
    widest = std::max(widest, e.symbol == Entry::Symbol::Note ? w - kSwatch - kSwatchGap : w);
  }
  return 2 * kLegendPad + kSwatch + kSwatchGap + widest;
}

void TrackPicture::paint_side(QPainter& p, const QRectF& area) const {
  const QFont font = figure::font(8, p.device());
  const QFontMetricsF fm(font, p.device());
  const std::vector<Entry> entries = entries_of(*this);
  const double row = fm.height() + 4.0;
  // Each row includes 4 of spacing, and the last row's is taken off again: five rows with a font
  // height of 12 give 16 + 5 * 16 - 4 = 92. A box too tall for the area is cut to it.
  const QRectF box(area.left(), area.top(), area.width(),
                   std::min(area.height(), 2 * kLegendPad + row * static_cast<double>(entries.size()) - 4.0));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor("#cccccc"), 1.0));
  p.setBrush(Qt::white);
  p.drawRect(box);
  // Set after the frame is drawn, as clipping to the box would cut off the outer half of its
  // border. Rows that do not fit are cut here, and restore() lifts the clip.
  p.setClipRect(box);
  p.setFont(font);
  double y = box.top() + kLegendPad;
  for (const Entry& e : entries) {
    const double mid = y + fm.height() / 2.0;
    const QPointF symbol(box.left() + kLegendPad + kSwatch / 2.0, mid);
    switch (e.symbol) {
      case Entry::Symbol::Line: {
        QPen pen(e.color, figure::px(1.6));
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(box.left() + kLegendPad, mid), QPointF(box.left() + kLegendPad + kSwatch, mid));
        break;
      }
      case Entry::Symbol::Start: start_mark(p, symbol, e.color); break;
      case Entry::Symbol::End: end_mark(p, symbol, e.color); break;
      case Entry::Symbol::Fix: fix_mark(p, symbol); break;
      case Entry::Symbol::Gap:
        p.setPen(gap_pen());
        p.drawLine(QPointF(box.left() + kLegendPad, mid), QPointF(box.left() + kLegendPad + kSwatch, mid));
        break;
      case Entry::Symbol::Note: break;
    }
    const bool note = e.symbol == Entry::Symbol::Note;
    const double left = box.left() + kLegendPad + (note ? 0.0 : kSwatch + kSwatchGap);
    const double width = box.right() - kLegendPad - left;
    p.setPen(note ? QColor(figure::kMutedColor) : QColor(figure::kInkColor));
    p.drawText(QRectF(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(qs(e.text), Qt::ElideRight, width));
    y += row;
    if (y > area.bottom()) break;
  }
  p.restore();
}

PlanTransform paint_hsx_track(QPainter& p, const QRectF& bounds, const TrackPicture& picture,
                              const PlanViewState& view) {
  return paint_plan(p, bounds, picture, view);
}

}  // namespace corvalen::hsx_analyzer
