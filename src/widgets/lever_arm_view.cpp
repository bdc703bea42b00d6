#include "widgets/lever_arm_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/save_file.h"
#include "core/desktop.h"
#include "widgets/figure.h"
#include "widgets/plot_toolbar.h"
#include "widgets/ui.h"

namespace corvalen {
namespace {

using Vec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMargin = 8.0;        // figure edge to title and axes area
constexpr double kTickLength = 4.0;    // outward, in pixels
constexpr double kTickGap = 3.0;       // tick end to its label
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 8.0;
// The panes' own colours; the rest are the figures' shared ones.
const char* const kPaneEdgeColor = "#cccccc";
const char* const kPaneGridColor = "#8c96a3";

using figure::px;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

QColor with_alpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * c.alphaF()));
  return c;
}

// Orthographic camera of matplotlib's 3-D axes: eye direction from elevation
// and azimuth, screen right and up in scene (box) coordinates.
struct Camera {
  Vec eye, right, up;
  explicit Camera(double elevation = LeverArmView::kElevation, double azimuth = LeverArmView::kAzimuth) {
    const double e = elevation * kPi / 180.0;
    const double a = azimuth * kPi / 180.0;
    eye = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    right = {-std::sin(a), std::cos(a), 0.0};
    up = {-std::sin(e) * std::cos(a), -std::sin(e) * std::sin(a), std::cos(e)};
  }
  // Screen offset (pixels, y down) of a box-space vector at unit scale.
  QPointF screen(const Vec& v) const { return {dot(v, right), -dot(v, up)}; }
  // Larger is nearer the viewer.
  double depth(const Vec& v) const { return dot(v, eye); }
};

QPointF unit(QPointF v) {
  const double n = std::hypot(v.x(), v.y());
  return n > 1e-9 ? v / n : QPointF(0, 0);
}

// Half the extent, along unit direction d, of a w x h box rotated by angle.
double half_extent(QPointF d, QSizeF size, double angle_deg = 0.0) {
  const double a = angle_deg * kPi / 180.0;
  const QPointF u(std::cos(a), std::sin(a));
  const QPointF v(-std::sin(a), std::cos(a));
  const double du = std::abs(d.x() * u.x() + d.y() * u.y());
  const double dv = std::abs(d.x() * v.x() + d.y() * v.y());
  return du * size.width() / 2.0 + dv * size.height() / 2.0;
}

QPainterPath star_path(QPointF c, double outer) {
  QPainterPath path;
  const double inner = outer * 0.381966;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? outer : inner;
    const double a = -kPi / 2.0 + i * kPi / 5.0;
    const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (i == 0) path.moveTo(p);
    else path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

// A marker with a coordinate that is not a finite number cannot be placed.
bool placeable(const LeverArmMarker& m) { return std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z); }

// Marker radius in pixels: the area is in square points, as in matplotlib.
double marker_radius(const LeverArmMarker& m) { return px(std::sqrt(std::max(m.area, 1.0))) / 2.0; }

// A uniform grid of buckets over a region, holding numbered boxes, for
// finding the boxes that may meet a given one without a walk over all.
class BoxGrid {
 public:
  BoxGrid(const QRectF& region, std::size_t count) : origin_(region.topLeft()), stamps_(count, 0) {
    const double extent = std::max(region.width(), region.height());
    cell_ = std::max(24.0, extent / kMostCells);
    if (!std::isfinite(cell_)) cell_ = 24.0;
    columns_ = index(region.width()) + 1;
    rows_ = index(region.height()) + 1;
    buckets_.resize(static_cast<std::size_t>(columns_) * rows_);
  }

  void insert(std::size_t id, const QRectF& r) {
    for_cells(r, [&](std::vector<std::uint32_t>& b) { b.push_back(static_cast<std::uint32_t>(id)); });
  }
  void remove(std::size_t id, const QRectF& r) {
    for_cells(r, [&](std::vector<std::uint32_t>& b) {
      const auto at = std::find(b.begin(), b.end(), static_cast<std::uint32_t>(id));
      if (at == b.end()) return;
      *at = b.back();
      b.pop_back();
    });
  }
  // Adds to `hits` (in no order) each box near r for which keep(id) holds;
  // false, with the search cut short, when more than `most` do.
  template <class Keep>
  bool collect(const QRectF& r, std::size_t most, std::vector<std::uint32_t>& hits, Keep&& keep) {
    ++stamp_;
    bool within = true;
    for_cells(r, [&](std::vector<std::uint32_t>& b) {
      for (std::size_t i = 0; within && i < b.size(); ++i) {
        const std::uint32_t id = b[i];
        if (stamps_[id] == stamp_) continue;
        stamps_[id] = stamp_;
        if (!keep(id)) continue;
        hits.push_back(id);
        within = hits.size() <= most;
      }
    });
    return within;
  }

 private:
  static constexpr double kMostCells = 64.0;  // along the longer side

  int index(double offset) const {
    const double i = std::floor(offset / cell_);
    return static_cast<int>(std::clamp(std::isfinite(i) ? i : 0.0, 0.0, kMostCells));
  }
  template <class F>
  void for_cells(const QRectF& r, F&& f) {
    const int c0 = std::min(index(r.left() - origin_.x()), columns_ - 1);
    const int c1 = std::min(index(r.right() - origin_.x()), columns_ - 1);
    const int r0 = std::min(index(r.top() - origin_.y()), rows_ - 1);
    const int r1 = std::min(index(r.bottom() - origin_.y()), rows_ - 1);
    for (int row = r0; row <= r1; ++row) {
      for (int col = c0; col <= c1; ++col) f(buckets_[static_cast<std::size_t>(row) * columns_ + col]);
    }
  }

  QPointF origin_;
  double cell_ = 24.0;
  int columns_ = 1, rows_ = 1;
  std::vector<std::vector<std::uint32_t>> buckets_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t stamp_ = 0;
};

void draw_marker(QPainter& p, LeverArmMarker::Shape shape, QPointF at, double radius, const QColor& color) {
  p.setPen(QPen(color, 1.0));
  p.setBrush(color);
  if (shape == LeverArmMarker::Shape::Star) p.drawPath(star_path(at, radius));
  else p.drawEllipse(at, radius, radius);
}

}  // namespace

// The lines and box size of a marker's annotation, which no view changes:
// measured once for each device resolution, when first needed.
struct LeverArmNoteText {
  QStringList lines;
  QSizeF size;
  bool measured = false;
};

struct LeverArmView::Measured {
  int dpi = 0;
  std::vector<LeverArmNoteText> notes;  // by marker
};

// Everything the figure draws, laid out for one view.
class LeverArmFigure {
 public:
  using NoteText = LeverArmNoteText;

  LeverArmFigure(const LeverArmScene& scene, std::vector<NoteText>& note_texts, const QPaintDevice* device)
      : scene_(scene),
        note_texts_(note_texts),
        cube_(lever_arm_cube(scene)),
        tick_font_(figure::font(7.5, device)),
        axis_font_(figure::font(8, device)),
        title_font_(figure::font(9, device)),
        note_font_(figure::font(7, device)),
        tick_fm_(tick_font_, device),
        axis_fm_(axis_font_, device),
        title_fm_(title_font_, device),
        note_fm_(note_font_, device) {
    const double title_h = scene.title.empty() ? 0.0 : title_fm_.height();
    title_rect_ = QRectF(kMargin, kMargin, LeverArmView::kWidth - 2 * kMargin, title_h);
    const double top = title_rect_.bottom() + (scene.title.empty() ? 0.0 : 6.0);
    axes_ = QRectF(kMargin, top, LeverArmView::kWidth - 2 * kMargin, LeverArmView::kHeight - kMargin - top);
  }

  // Scale (pixels per half edge of the cube) and centre of the home view:
  // the largest cube whose ticks, titles and annotations fit the axes area
  // and stay clear of the legend (moving right or down into spare room).
  void fit_home() {
    const Camera home(LeverArmView::kElevation, LeverArmView::kAzimuth);
    const QRectF legend = legend_frame();
    auto placement = [&](double scale, bool with_notes) -> std::optional<QPointF> {
      lay_out(home, scale, QPointF(0, 0), with_notes);
      const QRectF b = bounds(with_notes);
      if (b.width() > axes_.width() || b.height() > axes_.height()) return std::nullopt;
      const QPointF centred = axes_.center() - b.center();
      const QPointF room((axes_.width() - b.width()) / 2.0, (axes_.height() - b.height()) / 2.0);
      for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const QPointF shift = centred + f * room;
        if (legend.isNull() || !overlaps(legend.translated(-shift), with_notes)) return shift;
      }
      return std::nullopt;
    };
    auto largest = [&](bool with_notes) {
      double lo = 10.0, hi = 2000.0;
      for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2.0;
        (placement(mid, with_notes) ? lo : hi) = mid;
      }
      return lo;
    };
    // Long annotations may shrink the cube, but not beyond recognition;
    // boxes too many to come clear of each other leave it as it is.
    const bool reckon_notes = notes_searched();
    const double with_notes = reckon_notes ? largest(true) : 0.0;
    const double without = largest(false);
    scale_ = reckon_notes ? std::max(with_notes, 0.6 * without) : without;
    auto centre = placement(scale_, reckon_notes);
    if (!centre) centre = placement(scale_, false);
    if (!centre) {
      lay_out(home, scale_, QPointF(0, 0));
      centre = axes_.center() - bounds(false).center();
    }
    centre_ = *centre;
  }

  // Without notes, the annotation boxes and lines are left out (for the
  // fit, which then asks nothing of them).
  void lay_out(const Camera& cam, double scale, QPointF centre, bool with_notes = true) {
    cam_ = cam;
    scale_now_ = scale;
    centre_now_ = centre;
    strokes_.clear();
    grid_.clear();
    texts_.clear();
    dots_.clear();
    notes_.clear();
    lines_.clear();

    // The pane of each axis lies on its far side.
    for (int i = 0; i < 3; ++i) back_[i] = cam.eye[i] > 0 ? -1.0 : 1.0;
    std::array<figure::Ticks, 3> ticks;
    const auto edges = axis_edges();
    for (int i = 0; i < 3; ++i) {
      const double len = std::hypot(to_screen(edges[i].second).x() - to_screen(edges[i].first).x(),
                                    to_screen(edges[i].second).y() - to_screen(edges[i].first).y());
      ticks[i] = figure::ticks(cube_.lo[i], cube_.hi[i], std::clamp(static_cast<int>(len / 45.0) + 1, 2, 7));
    }
    lay_out_panes(ticks);
    for (int i = 0; i < 3; ++i) lay_out_axis(i, edges[i], ticks[i]);
    lay_out_markers(with_notes);
  }

  QRectF bounds(bool with_notes) const {
    QRectF b;
    auto add = [&b](const QRectF& r) { b = b.isNull() ? r : b.united(r); };
    for (const auto& s : strokes_) add(QRectF(s.a, s.b).normalized());
    for (const auto& t : texts_) add(text_rect(t));
    for (const auto& d : dots_) add(dot_rect(d));
    if (with_notes) {
      for (const auto& n : notes_) {
        if (n.shown) add(n.box);
      }
    }
    return b;
  }

  // True when labels, markers or (optionally) annotations reach into r.
  bool overlaps(const QRectF& r, bool with_notes) const {
    for (const auto& t : texts_) {
      if (text_rect(t).intersects(r)) return true;
    }
    for (const auto& d : dots_) {
      if (dot_rect(d).intersects(r)) return true;
    }
    if (with_notes) {
      for (const auto& n : notes_) {
        if (n.shown && n.box.intersects(r)) return true;
      }
    }
    return false;
  }

  QPointF project(double x, double y, double z) const { return to_screen(to_box({x, y, z})); }

  void paint(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRectF(0, 0, LeverArmView::kWidth, LeverArmView::kHeight), QColor(figure::kBackground));

    p.setBrush(Qt::NoBrush);
    for (const auto& s : grid_) {
      p.setPen(QPen(s.color, s.width));
      p.drawLine(s.a, s.b);
    }
    for (const auto& s : strokes_) {
      p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(s.a, s.b);
    }
    for (const auto& t : texts_) {
      p.save();
      p.setFont(t.font);
      p.setPen(t.color);
      p.translate(t.centre);
      p.rotate(t.angle);
      p.drawText(QRectF(-t.size.width() / 2 - 2, -t.size.height() / 2, t.size.width() + 4, t.size.height()),
                 Qt::AlignCenter, t.text);
      p.restore();
    }
    QPen dashed(QColor(), px(1.2), Qt::CustomDashLine, Qt::FlatCap);
    dashed.setDashPattern({3.7, 1.6});  // matplotlib's "--", in line widths
    for (const auto& l : lines_) {
      dashed.setColor(l.color);
      p.setPen(dashed);
      p.drawLine(l.a, l.b);
    }
    // Annotation boxes under the markers, their text above everything.
    const double pad = 0.2 * px(7);
    for (const auto& n : notes_) {
      if (!n.shown) continue;
      p.setPen(QPen(with_alpha(n.color, 0.6), px(0.5)));
      p.setBrush(with_alpha(QColor(Qt::white), 0.6));
      p.drawRoundedRect(n.box, pad, pad);
    }
    std::vector<const Dot*> order;
    for (const auto& d : dots_) order.push_back(&d);
    std::stable_sort(order.begin(), order.end(), [](const Dot* a, const Dot* b) { return a->depth < b->depth; });
    for (const Dot* d : order) draw_marker(p, d->shape, d->at, d->radius, d->color);
    p.setFont(note_font_);
    for (const auto& n : notes_) {
      if (!n.shown) continue;
      p.setPen(n.color);
      const QStringList& lines = note_texts_[n.marker].lines;
      for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QPointF(n.anchor.x(), n.anchor.y() + i * note_fm_.lineSpacing()), lines[i]);
      }
    }
    paint_legend(p);
    if (!scene_.title.empty()) {
      p.setFont(title_font_);
      p.setPen(QColor(figure::kInkColor));
      p.drawText(title_rect_, Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(scene_.title));
    }
  }

  double home_scale() const { return scale_; }
  QPointF home_centre() const { return centre_; }
  void set_home(double scale, QPointF centre) {
    scale_ = scale;
    centre_ = centre;
  }
  const QRectF& axes() const { return axes_; }

 private:
  struct Stroke {
    QPointF a, b;
    QColor color;
    double width;
  };
  struct Text {
    QString text;
    QFont font;
    QColor color;
    QPointF centre;
    double angle;
    QSizeF size;
    bool title = false;  // an axis title (not a tick label)
  };
  struct Dot {
    QPointF at;
    LeverArmMarker::Shape shape;
    double radius;
    QColor color;
    double depth;
  };
  struct Note {
    std::size_t marker = 0;  // index in the scene
    QPointF anchor;  // first line's baseline, left end
    QColor color;
    QRectF box;
    QPointF marker_at;  // where its marker sits
    double radius = 0.0;
    std::vector<QRectF> places;  // the eight places it could take
    bool shown = true;           // false: left out where boxes crowd
  };
  using Edge = std::pair<Vec, Vec>;

  static QRectF text_rect(const Text& t) {
    const QPointF d(half_extent({1, 0}, t.size, t.angle), half_extent({0, 1}, t.size, t.angle));
    return {t.centre - d, t.centre + d};
  }
  static QRectF dot_rect(const Dot& d) {
    return {d.at - QPointF(d.radius, d.radius), d.at + QPointF(d.radius, d.radius)};
  }

  Vec to_box(const Vec& v) const {
    const bool inverted[3] = {scene_.invert_x, scene_.invert_y, scene_.invert_z};
    Vec b{};
    for (int i = 0; i < 3; ++i) {
      double t = (v[i] - cube_.lo[i]) / (cube_.hi[i] - cube_.lo[i]);
      if (inverted[i]) t = 1.0 - t;
      b[i] = 2.0 * t - 1.0;
    }
    return b;
  }
  double box_coord(int axis, double value) const {
    Vec v{};
    v[axis] = value;
    return to_box(v)[axis];
  }
  QPointF to_screen(const Vec& b) const { return centre_now_ + scale_now_ * cam_.screen(b); }

  // The edge carrying each axis's ticks, as in matplotlib: x and y along the
  // floor (the z pane) on the near side, z up the near edge of the x pane.
  std::array<Edge, 3> axis_edges() const {
    std::array<Edge, 3> e;
    e[0] = {{-1, -back_[1], back_[2]}, {1, -back_[1], back_[2]}};
    e[1] = {{-back_[0], -1, back_[2]}, {-back_[0], 1, back_[2]}};
    e[2] = {{back_[0], -back_[1], -1}, {back_[0], -back_[1], 1}};
    return e;
  }
  // Outward direction of each axis's ticks, in box space.
  Vec tick_direction(int axis) const {
    if (axis == 0) return {0, -back_[1], 0};
    if (axis == 1) return {-back_[0], 0, 0};
    return {back_[0], 0, 0};
  }

  void lay_out_panes(const std::array<figure::Ticks, 3>& ticks) {
    const QColor edge(kPaneEdgeColor);
    const QColor grid = with_alpha(QColor(kPaneGridColor), 0.3);
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      auto corner = [&](double bj, double bk) {
        Vec v{};
        v[i] = back_[i];
        v[j] = bj;
        v[k] = bk;
        return to_screen(v);
      };
      const QPointF c[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
      for (int n = 0; n < 4; ++n) strokes_.push_back({c[n], c[(n + 1) % 4], edge, 1.0});
      for (const int along : {j, k}) {
        const int across = along == j ? k : j;
        for (const double t : ticks[along].values) {
          Vec a{}, b{};
          a[i] = b[i] = back_[i];
          a[along] = b[along] = box_coord(along, t);
          a[across] = -1;
          b[across] = 1;
          grid_.push_back({to_screen(a), to_screen(b), grid, 0.8});
        }
      }
    }
  }

  void lay_out_axis(int axis, const Edge& edge, const figure::Ticks& ticks) {
    static const char* const kTitles[3] = {"X  (Forward \u2192)", "Y  (Starboard \u2192)", "Z  (Down \u2192)"};
    const QColor ink(figure::kInkColor);
    const QPointF a = to_screen(edge.first), b = to_screen(edge.second);
    strokes_.push_back({a, b, QColor(figure::kFrameColor), 1.0});
    QPointF out = unit(cam_.screen(tick_direction(axis)));
    const QPointF mid = (a + b) / 2.0;
    if (out.isNull()) out = unit(mid - to_screen({0, 0, 0}));
    double reach = 0.0;  // widest tick label along the outward direction
    for (const double t : ticks.values) {
      Vec v = edge.first;
      v[axis] = box_coord(axis, t);
      const QPointF at = to_screen(v);
      strokes_.push_back({at, at + out * kTickLength, QColor(figure::kFrameColor), 1.0});
      const QString text = figure::tick_text(t, ticks.decimals);
      const QSizeF size(tick_fm_.horizontalAdvance(text), tick_fm_.height());
      const double h = half_extent(out, size);
      reach = std::max(reach, 2 * h);
      texts_.push_back({text, tick_font_, ink, at + out * (kTickLength + kTickGap + h), 0.0, size});
    }
    // The title runs along the edge beyond the tick labels, reading the way
    // the values grow (so its arrow points along the axis) wherever that
    // leaves it legible, upright otherwise.
    const bool inverted[3] = {scene_.invert_x, scene_.invert_y, scene_.invert_z};
    const QPointF dir = inverted[axis] ? a - b : b - a;
    double angle = std::hypot(dir.x(), dir.y()) > 1.0 ? std::atan2(dir.y(), dir.x()) * 180.0 / kPi : 0.0;
    if (angle > 100.0) angle -= 180.0;
    if (angle < -100.0) angle += 180.0;
    QString title = QString::fromUtf8(kTitles[axis]);
    if (!scene_.axis_unit.empty()) title += QString::fromStdString(" [" + scene_.axis_unit + "]");
    const QSizeF size(axis_fm_.horizontalAdvance(title), axis_fm_.height());
    const double offset = kTickLength + kTickGap + reach + px(6) + half_extent(out, size, angle);
    texts_.push_back({title, axis_font_, ink, mid + out * offset, angle, size, true});
  }

  void lay_out_markers(bool with_notes) {
    // Depth shading: the nearest marker full strength, the farthest paler.
    double near = -1e300, far = 1e300;
    std::vector<double> depths;
    depths.reserve(scene_.markers.size());
    for (const auto& m : scene_.markers) {
      depths.push_back(placeable(m) ? cam_.depth(to_box({m.x, m.y, m.z})) : 0.0);
      if (!placeable(m)) continue;
      near = std::max(near, depths.back());
      far = std::min(far, depths.back());
    }
    const QPointF origin = to_screen(to_box({scene_.line_origin[0], scene_.line_origin[1], scene_.line_origin[2]}));
    for (std::size_t n = 0; n < scene_.markers.size(); ++n) {
      const auto& m = scene_.markers[n];
      if (!placeable(m)) continue;
      const QPointF at = project(m.x, m.y, m.z);
      if (m.line_from_origin && with_notes) lines_.push_back({origin, at, with_alpha(m.color, m.line_opacity), px(1.2)});
      const double t = near - far > 1e-9 ? (near - depths[n]) / (near - far) : 0.0;
      dots_.push_back({at, m.shape, marker_radius(m), with_alpha(m.color, 1.0 - 0.6 * t), depths[n]});
      if (m.annotation.empty() || !with_notes) continue;
      Note note;
      note.marker = n;
      note.color = m.color;
      // Boxes that go unsearched are measured only if they may show; until
      // then their width is the least it can be.
      note.box = notes_searched() ? QRectF(QPointF(0, 0), note_text(n).size)
                                  : QRectF(0, 0, 2 * 0.2 * px(7), note_height(n));
      note.marker_at = at;
      note.radius = marker_radius(m);
      notes_.push_back(note);
    }
    if (with_notes) place_notes();
  }

  // Each annotation box goes where it collides least, trying eight places
  // around its marker: first the one right of it (text level with the
  // marker), then above, below, left and the corners. Collisions with other
  // boxes and with the axis titles count first; tick labels, the legend,
  // other markers and the figure's edge after them. Boxes are placed in
  // turn, then moved again while a move lets one collide less.
  //
  // The cost stays bounded however many markers there are: collisions are
  // looked up in a grid of the placed boxes and the markers; a place that
  // meets more than kCrowded of either counts as full (it cannot come clear);
  // the moves after the first placing stop after kMoveBudget box visits; and
  // when the boxes are too many, or together too large, to come clear of
  // each other anyway, there is no search: each takes its first place, and
  // a box that would land on one already shown is left out (it could only
  // be read where it shows through the others), its marker still drawn.
  static constexpr std::size_t kCrowded = 48;
  static constexpr std::size_t kMoveBudget = 100 * 24;
  static constexpr std::size_t kMostSearched = 48;
  static constexpr double kMostCover = 4.0;  // box area over the axes area

  // Whether the boxes are few and small enough to search places for.
  bool notes_searched() {
    if (searched_) return *searched_;
    std::vector<std::size_t> annotated;
    for (std::size_t k = 0; k < scene_.markers.size(); ++k) {
      if (!scene_.markers[k].annotation.empty() && placeable(scene_.markers[k])) annotated.push_back(k);
    }
    double cover = 0.0;
    if (annotated.size() <= kMostSearched) {
      for (const std::size_t k : annotated) cover += note_text(k).size.width() * note_text(k).size.height();
    }
    searched_ = annotated.size() <= kMostSearched && cover <= kMostCover * axes_.width() * axes_.height();
    return *searched_;
  }

  const NoteText& note_text(std::size_t marker) {
    NoteText& t = note_texts_[marker];
    if (t.measured) return t;
    const double pad = 0.2 * px(7);
    t.lines = QString::fromStdString(scene_.markers[marker].annotation).split(QLatin1Char('\n'));
    double w = 0.0;
    for (const QString& line : t.lines) w = std::max(w, note_fm_.horizontalAdvance(line));
    const double h = note_fm_.ascent() + (t.lines.size() - 1) * note_fm_.lineSpacing() + note_fm_.descent();
    t.size = QSizeF(w + 2 * pad, h + 2 * pad);
    t.measured = true;
    return t;
  }
  // A box's height needs its line count only.
  double note_height(std::size_t marker) const {
    const std::string& text = scene_.markers[marker].annotation;
    const qsizetype lines = std::count(text.begin(), text.end(), '\n') + 1;
    const double pad = 0.2 * px(7);
    const double h = note_fm_.ascent() + (lines - 1) * note_fm_.lineSpacing() + note_fm_.descent();
    return h + 2 * pad;
  }

  std::array<QRectF, 8> places_of(const Note& note, QSizeF size) const {
    const double pad = 0.2 * px(7);
    const QPointF at = note.marker_at;
    const double w = size.width(), h = size.height();
    const double g = note.radius + 2.0;
    const double d = g * 0.7071;
    return {
        QRectF(at.x() - pad, at.y() - note_fm_.ascent() - pad, w, h),  // right, text level with the marker
        QRectF(at.x() - w / 2, at.y() - g - h, w, h),                   // above
        QRectF(at.x() - w / 2, at.y() + g, w, h),                       // below
        QRectF(at.x() - g - w, at.y() - h / 2, w, h),                   // left
        QRectF(at.x() + d, at.y() - d - h, w, h),                       // above right
        QRectF(at.x() + d, at.y() + d, w, h),                           // below right
        QRectF(at.x() - d - w, at.y() - d - h, w, h),                   // above left
        QRectF(at.x() - d - w, at.y() + d, w, h),                       // below left
    };
  }

  // Boxes too many to search: each in its first place, shown only where it
  // lands clear of those already shown.
  void place_crowded_notes() {
    const double pad = 0.2 * px(7);
    const std::size_t n = notes_.size();
    QRectF region;
    for (const Note& note : notes_) {
      const QRectF least = places_of(note, note.box.size())[0];
      region = region.isNull() ? least : region.united(least);
    }
    BoxGrid shown(region, n);
    std::vector<std::uint32_t> hits;
    auto meets_shown = [&](const QRectF& box) {
      hits.clear();
      return !shown.collect(box, 0, hits, [&](std::uint32_t o) { return box.intersects(notes_[o].box); });
    };
    for (std::size_t k = 0; k < n; ++k) {
      Note& note = notes_[k];
      note.shown = false;
      note.box = places_of(note, note.box.size())[0];  // within the box it would take
      if (meets_shown(note.box)) continue;
      const auto places = places_of(note, note_text(note.marker).size);
      note.box = places[0];
      if (meets_shown(note.box)) continue;
      note.shown = true;
      note.anchor = note.box.topLeft() + QPointF(pad, pad + note_fm_.ascent());
      note.places.assign(places.begin(), places.end());
      shown.insert(k, note.box);
    }
  }

  void place_notes() {
    if (!notes_searched()) return place_crowded_notes();
    const double pad = 0.2 * px(7);
    const std::size_t n = notes_.size();
    std::vector<std::array<QRectF, 8>> candidates(n);
    for (std::size_t k = 0; k < n; ++k) candidates[k] = places_of(notes_[k], notes_[k].box.size());
    std::vector<int> chosen(n, 0);
    search_places(candidates, chosen);
    for (std::size_t k = 0; k < n; ++k) {
      Note& note = notes_[k];
      note.box = candidates[k][chosen[k]];
      note.anchor = note.box.topLeft() + QPointF(pad, pad + note_fm_.ascent());
      note.places.assign(candidates[k].begin(), candidates[k].end());
    }
  }

  void search_places(const std::vector<std::array<QRectF, 8>>& candidates, std::vector<int>& chosen) const {
    const std::size_t n = candidates.size();
    std::vector<QRectF> ticks, titles;
    for (const auto& t : texts_) (t.title ? titles : ticks).push_back(text_rect(t));
    const QRectF legend = legend_frame();
    const QRectF figure(0, 0, LeverArmView::kWidth, LeverArmView::kHeight);
    auto overlap = [](const QRectF& a, const QRectF& b) {
      const QRectF i = a.intersected(b);
      return i.isEmpty() ? 0.0 : i.width() * i.height() + 1.0;
    };
    QRectF region;
    for (const auto& places : candidates) {
      for (const QRectF& r : places) region = region.isNull() ? r : region.united(r);
    }
    std::vector<QRectF> dot_rects;
    dot_rects.reserve(dots_.size());
    for (const auto& dot : dots_) dot_rects.push_back(dot_rect(dot));
    BoxGrid placed(region, n), markers(region, dot_rects.size());
    for (std::size_t i = 0; i < dot_rects.size(); ++i) markers.insert(i, dot_rects[i]);

    // The cost of a place: (collisions that count first, the others). The
    // overlaps add up in the order of the boxes and markers, as a plain
    // walk over all of them would.
    constexpr double kFull = std::numeric_limits<double>::infinity();
    std::vector<std::uint32_t> hits;
    for (auto& c : chosen) c = -1;
    auto cost = [&](std::size_t k, const QRectF& box) {
      double first = 0.0, then = 0.0;
      hits.clear();
      const bool crowded = !placed.collect(box, kCrowded, hits, [&](std::uint32_t o) {
        return o != k && overlap(box, candidates[o][chosen[o]]) > 0.0;
      });
      if (crowded) {
        first = kFull;
      } else {
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t o : hits) first += overlap(box, candidates[o][chosen[o]]);
      }
      for (const auto& r : titles) first += overlap(box, r);
      for (const auto& r : ticks) then += overlap(box, r);
      if (!legend.isNull()) then += overlap(box, legend);
      hits.clear();
      const QPointF own = notes_[k].marker_at;
      if (!markers.collect(box, kCrowded, hits, [&](std::uint32_t d) {
            return dots_[d].at != own && overlap(box, dot_rects[d]) > 0.0;
          })) {
        then = kFull;
      } else {
        std::sort(hits.begin(), hits.end());
        for (const std::uint32_t d : hits) then += overlap(box, dot_rects[d]);
      }
      const QRectF inside = box.intersected(figure);
      then += box.width() * box.height() - inside.width() * inside.height();
      return std::pair<double, double>(first, then);
    };
    // The first of the least costly places; costs[c] holds each place's.
    std::array<std::pair<double, double>, 8> costs;
    auto best_place = [&](std::size_t k) {
      int best = 0;
      for (int c = 0; c < 8; ++c) {
        costs[c] = cost(k, candidates[k][c]);
        if (costs[c] < costs[best]) best = c;
      }
      return best;
    };
    for (std::size_t k = 0; k < n; ++k) {
      chosen[k] = best_place(k);
      placed.insert(k, candidates[k][chosen[k]]);
    }
    // Each move lessens the collisions in all; this ends.
    const std::size_t passes = std::min<std::size_t>(100, kMoveBudget / std::max<std::size_t>(n, 1));
    for (std::size_t pass = 0; pass < passes; ++pass) {
      bool moved = false;
      for (std::size_t k = 0; k < n; ++k) {
        const int now = chosen[k];
        const int better = best_place(k);
        if (better != now && costs[better] < costs[now]) {
          placed.remove(k, candidates[k][now]);
          chosen[k] = better;
          placed.insert(k, candidates[k][better]);
          moved = true;
        }
      }
      if (!moved) break;
    }
  }

 public:
  std::vector<QRectF> note_boxes() const {
    std::vector<QRectF> out;
    for (const auto& n : notes_) out.push_back(n.box);
    return out;
  }
  std::vector<bool> notes_shown() const {
    std::vector<bool> out;
    for (const auto& n : notes_) out.push_back(n.shown);
    return out;
  }
  std::vector<std::vector<QRectF>> note_places() const {
    std::vector<std::vector<QRectF>> out;
    for (const auto& n : notes_) out.push_back(n.places);
    return out;
  }
  std::vector<QRectF> title_boxes() const {
    std::vector<QRectF> out;
    for (const auto& t : texts_) {
      if (t.title) out.push_back(text_rect(t));
    }
    return out;
  }

 private:

  std::vector<const LeverArmMarker*> legend_entries() const {
    std::vector<const LeverArmMarker*> entries;
    for (const auto& m : scene_.markers) {
      if (!m.legend.empty()) entries.push_back(&m);
    }
    return entries;
  }

  // Legend metrics in the manner of matplotlib, in units of its font size.
  struct LegendBox {
    QRectF frame;
    double border, handle, gap, spacing, row_h, text_w;
  };
  LegendBox legend_box() const {
    const double fs = px(7);
    LegendBox box{{}, 0.4 * fs, 2.0 * fs, 0.8 * fs, 0.5 * fs, note_fm_.height(), 0.0};
    const auto entries = legend_entries();
    if (entries.empty()) return box;
    for (const auto* m : entries) {
      box.text_w = std::max(box.text_w, note_fm_.horizontalAdvance(QString::fromStdString(m->legend)));
      box.row_h = std::max(box.row_h, 2 * marker_radius(*m));
    }
    const double n = static_cast<double>(entries.size());
    box.frame = QRectF(axes_.left() + 0.5 * fs, axes_.top() + 0.5 * fs,
                       2 * box.border + box.handle + box.gap + box.text_w,
                       2 * box.border + n * box.row_h + (n - 1) * box.spacing);
    return box;
  }
  QRectF legend_frame() const { return legend_box().frame; }

  void paint_legend(QPainter& p) const {
    const auto entries = legend_entries();
    if (entries.empty()) return;
    const LegendBox box = legend_box();
    const double fs = px(7);
    p.setPen(QPen(with_alpha(QColor(kPaneEdgeColor), 0.8), 1.0));
    p.setBrush(with_alpha(QColor(Qt::white), 0.8));
    p.drawRoundedRect(box.frame, 0.2 * fs, 0.2 * fs);
    p.setFont(note_font_);
    double y = box.frame.top() + box.border;
    for (const auto* m : entries) {
      if (y >= LeverArmView::kHeight) break;  // rows below the figure never show
      const QPointF mark(box.frame.left() + box.border + box.handle / 2.0, y + box.row_h / 2.0);
      draw_marker(p, m->shape, mark, marker_radius(*m), m->color);
      p.setPen(QColor(figure::kInkColor));
      p.drawText(QRectF(box.frame.left() + box.border + box.handle + box.gap, y, box.text_w + 4, box.row_h),
                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m->legend));
      y += box.row_h + box.spacing;
    }
  }

  const LeverArmScene& scene_;
  std::vector<NoteText>& note_texts_;  // by marker, measured when first needed
  std::optional<bool> searched_;
  LeverArmCube cube_;
  QFont tick_font_, axis_font_, title_font_, note_font_;
  QFontMetricsF tick_fm_, axis_fm_, title_fm_, note_fm_;
  QRectF title_rect_, axes_;
  double scale_ = 100.0;
  QPointF centre_;

  Camera cam_;
  double scale_now_ = 100.0;
  QPointF centre_now_;
  double back_[3] = {-1, 1, -1};
  std::vector<Stroke> strokes_, grid_, lines_;
  std::vector<Text> texts_;
  std::vector<Dot> dots_;
  std::vector<Note> notes_;
};

namespace {

double wrap_azimuth(double a) {
  a = std::fmod(a + 180.0, 360.0);
  if (a < 0) a += 360.0;
  return a - 180.0;
}

}  // namespace

LeverArmCube lever_arm_cube(const LeverArmScene& scene) {
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  for (const auto& m : scene.markers) {
    if (!placeable(m)) continue;
    const double v[3] = {m.x, m.y, m.z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], v[i]);
      hi[i] = std::max(hi[i], v[i]);
    }
  }
  const double half = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.5}) / 2.0;
  LeverArmCube cube{};
  for (int i = 0; i < 3; ++i) {
    const double c = (hi[i] + lo[i]) / 2.0;
    cube.lo[i] = c - half;
    cube.hi[i] = c + half;
  }
  return cube;
}

LeverArmView::LeverArmView(LeverArmScene scene, QWidget* parent) : QWidget(parent), scene_(std::move(scene)) {
  setMinimumSize(kWidth, kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  resize(kWidth, kHeight);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Drag to rotate, Ctrl + scroll to zoom."));
  ui::claim_wheel(this);
}

void LeverArmView::set_view(double elevation, double azimuth, double zoom) {
  elevation_ = std::clamp(elevation, -90.0, 90.0);
  azimuth_ = wrap_azimuth(azimuth);
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  update();
  emit view_changed();
}

void LeverArmView::reset_view() { set_view(kElevation, kAzimuth, 1.0); }

QRectF LeverArmView::figure_rect() const {
  return {std::max(0.0, (width() - kWidth) / 2.0), std::max(0.0, (height() - kHeight) / 2.0), double(kWidth),
          double(kHeight)};
}

std::vector<LeverArmNoteText>& LeverArmView::measured_notes(const QPaintDevice* device) const {
  const int dpi = device->logicalDpiY();
  if (!measured_ || measured_->dpi != dpi) {
    measured_ = std::make_shared<Measured>();
    measured_->dpi = dpi;
    measured_->notes.resize(scene_.markers.size());
  }
  return measured_->notes;
}

void LeverArmView::lay_out_figure(LeverArmFigure& figure, const QPaintDevice* device) const {
  const int dpi = device->logicalDpiY();
  if (fit_.dpi != dpi) {
    figure.fit_home();
    fit_ = {dpi, figure.home_scale(), figure.home_centre()};
  } else {
    figure.set_home(fit_.scale, fit_.centre);
  }
  figure.lay_out(Camera(elevation_, azimuth_), fit_.scale * zoom_, fit_.centre);
}

QPointF LeverArmView::project(double x, double y, double z) const {
  LeverArmFigure figure(scene_, measured_notes(this), this);
  lay_out_figure(figure, this);
  return figure.project(x, y, z) + figure_rect().topLeft();
}

LeverArmView::Labels LeverArmView::label_boxes() const {
  LeverArmFigure figure(scene_, measured_notes(this), this);
  lay_out_figure(figure, this);
  return {figure.note_boxes(), figure.title_boxes(), figure.note_places(), figure.notes_shown()};
}

void LeverArmView::render(QPainter& painter) {
  LeverArmFigure figure(scene_, measured_notes(painter.device()), painter.device());
  lay_out_figure(figure, painter.device());
  figure.paint(painter);
}

bool LeverArmView::save_image(const QString& path) {
  std::string error;
  return save_image(path, error);
}

bool LeverArmView::save_image(const QString& path, std::string& error) {
  return save_file_with(path.toStdString(), [&](QIODevice& device, std::string&) { return draw_image(path, device); },
                        error);
}

bool LeverArmView::draw_image(const QString& path, QIODevice& device) {
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(kWidth, kHeight));
    svg.setViewBox(QRect(0, 0, kWidth, kHeight));
    svg.setResolution(static_cast<int>(figure::kDpi));
    svg.setTitle(QString::fromStdString(scene_.title));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    render(painter);
    return painter.end();
  }
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const int dots_per_metre = static_cast<int>(std::lround(figure::kDpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(QColor(figure::kBackground));
  {
    QPainter painter(&image);
    render(painter);
  }
  return image.save(&device, "PNG");
}

void LeverArmView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(figure::kBackground));
  painter.translate(figure_rect().topLeft());
  render(painter);
}

void LeverArmView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  drag_from_ = event->position().toPoint();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void LeverArmView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  const QPoint d = at - drag_from_;
  drag_from_ = at;
  // As matplotlib: a drag across the figure turns the view by 180 degrees;
  // dragging down raises the eye, dragging right turns the azimuth back.
  set_view(elevation_ + 180.0 * d.y() / kHeight, azimuth_ - 180.0 * d.x() / kWidth, zoom_);
  event->accept();
}

void LeverArmView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  setCursor(Qt::OpenHandCursor);
  event->accept();
}

void LeverArmView::wheelEvent(QWheelEvent* event) {
  // Ctrl + wheel zooms; the plain wheel belongs to the page, which must
  // scroll past the view.
  if (!(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();
    return;
  }
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0.0) set_view(elevation_, azimuth_, zoom_ * std::pow(1.1, notches));
  event->accept();
}

LeverArmView* build_lever_arm_plot(QWidget* parent, LeverArmScene scene, const Theme& theme) {
  auto* view = new LeverArmView(std::move(scene));
  ui::pack(parent, view, {0, 0, 0}, ui::Anchor::Stretch);

  PlotToolbar bar = make_plot_toolbar(
      view, theme, [view] { view->reset_view(); }, [view](const QString& path, std::string& error) { return view->save_image(path, error); },
      "lever_arms.png");
  ui::pack(parent, bar.strip, {0, 0, 0}, ui::Anchor::Stretch);

  QLabel* angles = bar.status;
  auto show_angles = [view, angles] {
    angles->setText(QString::fromStdString(fmt::format("azimuth {:.0f}\u00b0, elevation {:.0f}\u00b0, zoom {:.0f} %",
                                                       view->azimuth(), view->elevation(), view->zoom() * 100.0))
                        .replace(QLatin1Char('-'), QChar(0x2212)));
  };
  show_angles();
  QObject::connect(view, &LeverArmView::view_changed, angles, show_angles);
  return view;
}

}  // namespace corvalen
