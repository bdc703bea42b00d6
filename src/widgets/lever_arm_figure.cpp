/*
 * Lays out and paints a fixed-size picture of markers in a 3-D cube with panes, axes, annotations
 * and a legend. Each layout clears and refills lists of strokes, texts, dots, notes and lines for
 * one camera, scale and centre; measuring and painting only read those lists, so a layout must
 * come before either. The home fit runs many trial layouts to find a scale and centre, and leaves
 * the last trial, centred on zero, in the lists. Another layout with the values found is therefore
 * needed before painting.
 */
#include "widgets/lever_arm_figure.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace corvalen {
namespace {

using lever_arm::kPi;
using lever_arm::Vec;

constexpr double kMargin = 8.0;        // figure edge to title and axes area
constexpr double kTickLength = 4.0;    // outward, in pixels
constexpr double kTickGap = 3.0;       // tick end to its label
// The panes' own colours; the rest are the figures' shared ones.
const char* const kPaneEdgeColor = "#cccccc";
const char* const kPaneGridColor = "#8c96a3";

using figure::px;

// Multiplies the colour's own alpha rather than replacing it: a colour at 0.5 with alpha 0.6 ends
// at 0.3.
QColor with_alpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0) * c.alphaF()));
  return c;
}

// A vector too short to have a direction becomes zero instead of being divided by its length;
// lay_out_axis tests for that zero.
QPointF unit(QPointF v) {
  const double n = std::hypot(v.x(), v.y());
  return n > 1e-9 ? v / n : QPointF(0, 0);
}

// Half the extent, along unit direction d, of a w x h box rotated by angle.
double half_extent(QPointF d, QSizeF size, double angle_deg = 0.0) {
  // Projects the box's own two axes on d. A 40 x 10 box turned by 90° has a half extent of 5 along
  // the horizontal, since only its height then points that way.
  const double a = angle_deg * kPi / 180.0;
  const QPointF u(std::cos(a), std::sin(a));
  const QPointF v(-std::sin(a), std::cos(a));
  const double du = std::abs(d.x() * u.x() + d.y() * u.y());
  const double dv = std::abs(d.x() * v.x() + d.y() * v.y());
  return du * size.width() / 2.0 + dv * size.height() / 2.0;
}

// Ten points alternate between the outer and inner radius, 36° apart. The first is at -90°, which
// is straight up because y grows downward.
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

// Marker radius in pixels: the area is in square points, as in matplotlib.
double marker_radius(const LeverArmMarker& m) { return px(std::sqrt(std::max(m.area, 1.0))) / 2.0; }

// The outline has the fill's colour and is 1 pixel wide, so a disc reaches half a pixel beyond the
// radius that dot_rect uses.
void draw_marker(QPainter& p, LeverArmMarker::Shape shape, QPointF at, double radius, const QColor& color) {
  p.setPen(QPen(color, 1.0));
  p.setBrush(color);
  if (shape == LeverArmMarker::Shape::Star) p.drawPath(star_path(at, radius));
  else p.drawEllipse(at, radius, radius);
}

}  // namespace

// Fonts and metrics are made for the same device, so the sizes measured in the layout hold when
// painting. note_texts needs an element for each marker of the scene, as it is indexed by marker
// number.
LeverArmFigure::LeverArmFigure(const LeverArmScene& scene, std::vector<NoteText>& note_texts,
                               const QPaintDevice* device)
    : scene_(scene),
      note_texts_(note_texts),
      proj_(scene),
      tick_font_(figure::font(7.5, device)),
      axis_font_(figure::font(8, device)),
      title_font_(figure::font(9, device)),
      note_font_(figure::font(7, device)),
      tick_fm_(tick_font_, device),
      axis_fm_(axis_font_, device),
      title_fm_(title_font_, device),
      note_fm_(note_font_, device) {
  const double title_h = scene.title.empty() ? 0.0 : title_fm_.height();
  title_rect_ = QRectF(kMargin, kMargin, kWidth - 2 * kMargin, title_h);
  // The axes area takes everything below the title. Without a title it starts at the margin
  // itself, since the title's height and the 6-pixel gap are then both zero.
  const double top = title_rect_.bottom() + (scene.title.empty() ? 0.0 : 6.0);
  axes_ = QRectF(kMargin, top, kWidth - 2 * kMargin, kHeight - kMargin - top);
}

// Finds the largest scale at which the home view fits the axes area and stays clear of the legend,
// then the centre that goes with it.
void LeverArmFigure::fit_home() {
  const LeverArmCamera home(LeverArmCamera::kHomeElevation, LeverArmCamera::kHomeAzimuth);
  const QRectF legend = legend_frame();
  // Lays the figure out around zero and returns the shift that brings it into the axes area, or
  // nothing if it is too large or meets the legend at every shift tried.
  auto placement = [&](double scale, bool with_notes) -> std::optional<QPointF> {
    lay_out(home, scale, QPointF(0, 0), with_notes);
    const QRectF b = bounds(with_notes);
    if (b.width() > axes_.width() || b.height() > axes_.height()) return std::nullopt;
    const QPointF centred = axes_.center() - b.center();
    // Half the free space in each direction. The legend sits at the top left, so the trials move
    // from the centre to the right and down; at factor 1 the drawing touches the right and bottom
    // edges.
    const QPointF room((axes_.width() - b.width()) / 2.0, (axes_.height() - b.height()) / 2.0);
    for (const double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const QPointF shift = centred + f * room;
      // Moving the legend back by the shift gives the same answer as moving everything laid out
      // forward by it, without another layout.
      if (legend.isNull() || !overlaps(legend.translated(-shift), with_notes)) return shift;
    }
    return std::nullopt;
  };
  // Bisection, which takes it that whatever fits at one scale also fits at smaller ones. Forty
  // halvings narrow the range of 1990 to about 2e-9. If nothing fits, the result stays at the
  // lower bound of 10, which has not been tried itself.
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
  // Annotations may cost at most 40% of the scale: if 100 fits with them and 300 without, 180 is
  // used.
  scale_ = reckon_notes ? std::max(with_notes, 0.6 * without) : without;
  // At a scale held up by that floor the annotations may not fit, so the placement is tried again
  // without them. If that fails as well, the drawing is just centred and may meet the legend.
  auto centre = placement(scale_, reckon_notes);
  if (!centre) centre = placement(scale_, false);
  if (!centre) {
    lay_out(home, scale_, QPointF(0, 0));
    centre = axes_.center() - bounds(false).center();
  }
  centre_ = *centre;
}

// Rebuilds all lists from scratch. The projection must be set before any point is converted, and
// the far sides before the edges and panes, which are chosen by them. Without notes, the dashed
// lines are left out as well as the annotations.
void LeverArmFigure::lay_out(const LeverArmCamera& cam, double scale, QPointF centre, bool with_notes) {
  proj_.cam = cam;
  proj_.scale = scale;
  proj_.centre = centre;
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
    // The tick count follows the edge's length on screen, about one per 45 pixels: 200 pixels
    // allow 5. An axis seen nearly end-on drops to 2, which keeps its labels from piling up.
    ticks[i] = figure::ticks(proj_.cube.lo[i], proj_.cube.hi[i], std::clamp(static_cast<int>(len / 45.0) + 1, 2, 7));
  }
  lay_out_panes(ticks);
  for (int i = 0; i < 3; ++i) lay_out_axis(i, edges[i], ticks[i]);
  // Must come last, because placing the annotations treats the texts and dots already laid out as
  // obstacles.
  lay_out_markers(with_notes);
}

// Grid lines need no measuring, as they end on the pane outlines, which are counted. The dashed
// lines are not counted either.
QRectF LeverArmFigure::bounds(bool with_notes) const {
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

// Tests texts, markers and, if asked, visible annotations. Pane and axis strokes do not count, so
// the legend may lie over them.
bool LeverArmFigure::overlaps(const QRectF& r, bool with_notes) const {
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

// Draws the lists in a fixed order that decides what covers what: grid, strokes, texts, dashed
// lines, annotation boxes, markers, annotation text, then legend and title. Nothing is measured or
// moved here.
void LeverArmFigure::paint(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(QRectF(0, 0, kWidth, kHeight), QColor(figure::kBackground));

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
    // Moving the origin to the text's centre before rotating makes the text turn about its own
    // middle, as text_rect assumes.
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
    p.setPen(QPen(with_alpha(scene_.markers[n.marker].color, 0.6), px(0.5)));
    p.setBrush(with_alpha(QColor(Qt::white), 0.6));
    p.drawRoundedRect(n.box, pad, pad);
  }
  // Sorts pointers, so the list itself keeps its order. A larger depth is nearer and is drawn
  // later, over the farther ones; the stable sort leaves markers of equal depth in scene order.
  std::vector<const Dot*> order;
  for (const auto& d : dots_) order.push_back(&d);
  std::stable_sort(order.begin(), order.end(), [](const Dot* a, const Dot* b) { return a->depth < b->depth; });
  for (const Dot* d : order) draw_marker(p, d->shape, d->at, d->radius, d->color);
  p.setFont(note_font_);
  for (const auto& n : notes_) {
    if (!n.shown) continue;
    p.setPen(scene_.markers[n.marker].color);
    // These lines are filled in by note_text, so an annotation has to be measured before it can
    // show any text.
    const QStringList& lines = note_texts_[n.marker].lines;
    for (int i = 0; i < lines.size(); ++i) {
      // The anchor is the baseline of the first line, not the top of the box; further lines follow
      // at the font's line spacing.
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

// The upright rectangle around the rotated text: 40 x 10 turned by 90° gives 10 x 40.
QRectF LeverArmFigure::text_rect(const Text& t) {
  const QPointF d(half_extent({1, 0}, t.size, t.angle), half_extent({0, 1}, t.size, t.angle));
  return {t.centre - d, t.centre + d};
}

QRectF LeverArmFigure::dot_rect(const Dot& d) {
  return {d.at - QPointF(d.radius, d.radius), d.at + QPointF(d.radius, d.radius)};
}

// Picks the cube edge that carries each axis, in box coordinates from -1 to 1. X and Y run along
// the Z pane on the side near the viewer; Z runs where the X pane ends at the near Y side. Labels
// placed outward from there fall outside the cube.
std::array<LeverArmFigure::Edge, 3> LeverArmFigure::axis_edges() const {
  std::array<Edge, 3> e;
  e[0] = {{-1, -back_[1], back_[2]}, {1, -back_[1], back_[2]}};
  e[1] = {{-back_[0], -1, back_[2]}, {-back_[0], 1, back_[2]}};
  e[2] = {{back_[0], -back_[1], -1}, {back_[0], -back_[1], 1}};
  return e;
}

// Points out of the cube, at right angles to the edge chosen in axis_edges. The two must change
// together, or the ticks would point into the cube.
LeverArmFigure::Vec LeverArmFigure::tick_direction(int axis) const {
  if (axis == 0) return {0, -back_[1], 0};
  if (axis == 1) return {-back_[0], 0, 0};
  return {back_[0], 0, 0};
}

void LeverArmFigure::lay_out_panes(const std::array<figure::Ticks, 3>& ticks) {
  const QColor edge(kPaneEdgeColor);
  const QColor grid = with_alpha(QColor(kPaneGridColor), 0.3);
  for (int i = 0; i < 3; ++i) {
    // The other two axes in cyclic order; the pane is the square spanned by them at the far side
    // of axis i.
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    auto corner = [&](double bj, double bk) {
      Vec v{};
      v[i] = back_[i];
      v[j] = bj;
      v[k] = bk;
      return to_screen(v);
    };
    // The corners go around the square, so joining each to the next, and the last to the first,
    // draws its outline without diagonals.
    const QPointF c[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    for (int n = 0; n < 4; ++n) strokes_.push_back({c[n], c[(n + 1) % 4], edge, 1.0});
    // Each pane gets lines for the ticks of both its axes, running across its full width. They use
    // the same tick values as the axes, so they line up with the tick marks.
    for (const int along : {j, k}) {
      const int across = along == j ? k : j;
      for (const double t : ticks[along].values) {
        Vec a{}, b{};
        a[i] = b[i] = back_[i];
        a[along] = b[along] = proj_.box_coord(along, t);
        a[across] = -1;
        b[across] = 1;
        grid_.push_back({to_screen(a), to_screen(b), grid, 0.8});
      }
    }
  }
}

// Adds one axis line, its ticks with labels, and its title, all pushed outward on the screen from
// the given edge.
void LeverArmFigure::lay_out_axis(int axis, const Edge& edge, const figure::Ticks& ticks) {
  static const char* const kTitles[3] = {"X  (Forward \u2192)", "Y  (Starboard \u2192)", "Z  (Down \u2192)"};
  const QColor ink(figure::kInkColor);
  const QPointF a = to_screen(edge.first), b = to_screen(edge.second);
  strokes_.push_back({a, b, QColor(figure::kFrameColor), 1.0});
  QPointF out = unit(proj_.cam.screen(tick_direction(axis)));
  const QPointF mid = (a + b) / 2.0;
  // When the outward direction points straight at or away from the viewer it has no length on
  // screen; the direction from the cube's centre to the edge's middle then takes its place.
  if (out.isNull()) out = unit(mid - to_screen({0, 0, 0}));
  double reach = 0.0;  // widest tick label along the outward direction
  for (const double t : ticks.values) {
    Vec v = edge.first;
    v[axis] = proj_.box_coord(axis, t);
    const QPointF at = to_screen(v);
    strokes_.push_back({at, at + out * kTickLength, QColor(figure::kFrameColor), 1.0});
    const QString text = figure::tick_text(t, ticks.decimals);
    const QSizeF size(tick_fm_.horizontalAdvance(text), tick_fm_.height());
    // Adding the label's half extent puts its near side 7 pixels from the edge, tick length plus
    // gap, whatever the label's width or the edge's slant.
    const double h = half_extent(out, size);
    reach = std::max(reach, 2 * h);
    texts_.push_back({text, tick_font_, ink, at + out * (kTickLength + kTickGap + h), 0.0, size});
  }
  // The title runs along the edge beyond the tick labels, reading the way
  // the values grow (so its arrow points along the axis) wherever that
  // leaves it legible, upright otherwise.
  const bool inverted[3] = {scene_.invert_x, scene_.invert_y, scene_.invert_z};
  const QPointF dir = inverted[axis] ? a - b : b - a;
  // An edge shorter than a pixel has no usable direction, so its title stays horizontal.
  double angle = std::hypot(dir.x(), dir.y()) > 1.0 ? std::atan2(dir.y(), dir.x()) * 180.0 / kPi : 0.0;
  // Turns text that would stand on its head by half a circle: 150° becomes -30°. The limit is 100
  // rather than 90, so a title just past vertical is not flipped.
  if (angle > 100.0) angle -= 180.0;
  if (angle < -100.0) angle += 180.0;
  QString title = QString::fromUtf8(kTitles[axis]);
  if (!scene_.axis_unit.empty()) title += QString::fromStdString(" [" + scene_.axis_unit + "]");
  const QSizeF size(axis_fm_.horizontalAdvance(title), axis_fm_.height());
  // Starts beyond the widest tick label, leaves a further 8 pixels, and adds the title's own half
  // extent at its angle.
  const double offset = kTickLength + kTickGap + reach + px(6) + half_extent(out, size, angle);
  // The closing true marks this as an axis title, which place_notes and title_boxes use to tell it
  // from tick labels.
  texts_.push_back({title, axis_font_, ink, mid + out * offset, angle, size, true});
}

void LeverArmFigure::lay_out_markers(bool with_notes) {
  // Depth shading: the nearest marker full strength, the farthest paler.
  double near = -1e300, far = 1e300;
  // Holds an entry for every marker, with 0 for one that cannot be placed, so that it can be
  // indexed by marker number below. Those zeros stay out of the nearest and farthest depth.
  std::vector<double> depths;
  depths.reserve(scene_.markers.size());
  for (const auto& m : scene_.markers) {
    depths.push_back(m.placeable() ? proj_.cam.depth(proj_.to_box({m.x, m.y, m.z})) : 0.0);
    if (!m.placeable()) continue;
    near = std::max(near, depths.back());
    far = std::min(far, depths.back());
  }
  const QPointF origin = to_screen(proj_.to_box({scene_.line_origin[0], scene_.line_origin[1], scene_.line_origin[2]}));
  for (std::size_t n = 0; n < scene_.markers.size(); ++n) {
    const auto& m = scene_.markers[n];
    if (!m.placeable()) continue;
    const QPointF at = project(m.x, m.y, m.z);
    if (m.line_from_origin && with_notes) lines_.push_back({origin, at, with_alpha(m.color, m.line_opacity), px(1.2)});
    if (m.line_to && with_notes && std::isfinite((*m.line_to)[0]) && std::isfinite((*m.line_to)[1]) &&
        std::isfinite((*m.line_to)[2])) {
      const QPointF to = project((*m.line_to)[0], (*m.line_to)[1], (*m.line_to)[2]);
      lines_.push_back({at, to, with_alpha(m.color, m.line_opacity), px(1.2)});
    }
    // Runs from 0 at the nearest marker to 1 at the farthest, giving opacities from 1 down to 0.4.
    // With depths 2, 1 and 0 the middle one gets 0.7. A single marker, or all at one depth, would
    // divide by zero and gets 0 instead.
    const double t = near - far > 1e-9 ? (near - depths[n]) / (near - far) : 0.0;
    dots_.push_back({at, m.shape, marker_radius(m), with_alpha(m.color, 1.0 - 0.6 * t), depths[n]});
    if (m.annotation.empty() || !with_notes) continue;
    Note note;
    // Markers without an annotation are skipped, so a note's position in the list is not its
    // marker's number; this index links the two.
    note.marker = n;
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

// Decides whether annotations get the full placement search or the simpler treatment for crowded
// scenes. The answer is kept, because it is asked for in each trial layout and must not change
// between them.
bool LeverArmFigure::notes_searched() {
  if (searched_) return *searched_;
  std::vector<std::size_t> annotated;
  for (std::size_t k = 0; k < scene_.markers.size(); ++k) {
    if (!scene_.markers[k].annotation.empty() && scene_.markers[k].placeable()) annotated.push_back(k);
  }
  double cover = 0.0;
  // The count is checked first so that a scene with very many annotations is not measured text by
  // text just to be turned down.
  if (annotated.size() <= kMostSearched) {
    for (const std::size_t k : annotated) cover += note_text(k).size.width() * note_text(k).size.height();
  }
  searched_ = annotated.size() <= kMostSearched && cover <= kMostCover * axes_.width() * axes_.height();
  return *searched_;
}

// Splits and measures an annotation once and keeps the result under the marker's number, as the
// same text is needed in many layouts.
const LeverArmFigure::NoteText& LeverArmFigure::note_text(std::size_t marker) {
  NoteText& t = note_texts_[marker];
  if (t.measured) return t;
  const double pad = 0.2 * px(7);
  t.lines = QString::fromStdString(scene_.markers[marker].annotation).split(QLatin1Char('\n'));
  double w = 0.0;
  for (const QString& line : t.lines) w = std::max(w, note_fm_.horizontalAdvance(line));
  // Line spacing counts only between lines: three lines take two spacings plus one ascent and one
  // descent. note_height uses the same sum and has to stay equal to it.
  const double h = note_fm_.ascent() + (t.lines.size() - 1) * note_fm_.lineSpacing() + note_fm_.descent();
  t.size = QSizeF(w + 2 * pad, h + 2 * pad);
  t.measured = true;
  return t;
}

// Gives the box height by counting line feeds alone, without measuring any line's width. A text
// without a line feed counts as one line.
double LeverArmFigure::note_height(std::size_t marker) const {
  const std::string& text = scene_.markers[marker].annotation;
  const qsizetype lines = std::count(text.begin(), text.end(), '\n') + 1;
  const double pad = 0.2 * px(7);
  const double h = note_fm_.ascent() + (lines - 1) * note_fm_.lineSpacing() + note_fm_.descent();
  return h + 2 * pad;
}

// Hands the annotations to one of two placement routines. The crowded one receives a function for
// measuring instead of finished sizes, so text is measured only when it asks.
void LeverArmFigure::place_notes() {
  if (!notes_searched()) {
    return place_crowded_labels(
        notes_, [this](std::size_t marker) { return note_text(marker).size; }, label_text());
  }
  LabelObstacles around;
  for (const auto& t : texts_) (t.title ? around.titles : around.ticks).push_back(text_rect(t));
  around.legend = legend_frame();
  around.markers.reserve(dots_.size());
  // Centres and rectangles are added in step, so the same index means the same marker in both
  // lists.
  for (const auto& dot : dots_) {
    around.marker_centres.push_back(dot.at);
    around.markers.push_back(dot_rect(dot));
  }
  around.figure = QRectF(0, 0, kWidth, kHeight);
  place_labels(notes_, around, label_text());
}

// The padding must equal the one in note_text, note_height and paint, or the text would sit
// off-centre in its box.
LabelText LeverArmFigure::label_text() const { return {note_fm_.ascent(), 0.2 * px(7)}; }

// Hidden annotations are included. notes_shown and note_places walk the same list, so an index
// means the same annotation in all three.
std::vector<QRectF> LeverArmFigure::note_boxes() const {
  std::vector<QRectF> out;
  for (const auto& n : notes_) out.push_back(n.box);
  return out;
}

std::vector<bool> LeverArmFigure::notes_shown() const {
  std::vector<bool> out;
  for (const auto& n : notes_) out.push_back(n.shown);
  return out;
}

std::vector<std::vector<QRectF>> LeverArmFigure::note_places() const {
  std::vector<std::vector<QRectF>> out;
  for (const auto& n : notes_) out.push_back(n.places);
  return out;
}

std::vector<QRectF> LeverArmFigure::title_boxes() const {
  std::vector<QRectF> out;
  for (const auto& t : texts_) {
    if (t.title) out.push_back(text_rect(t));
  }
  return out;
}

// Markers that cannot be placed in the cube still get their legend row. The pointers lead into the
// scene's marker list and hold only while it is unchanged.
std::vector<const LeverArmMarker*> LeverArmFigure::legend_entries() const {
  std::vector<const LeverArmMarker*> entries;
  for (const auto& m : scene_.markers) {
    if (!m.legend.empty()) entries.push_back(&m);
  }
  return entries;
}

// Sizes follow the 7-point legend font. Without entries the frame stays null, which fit_home takes
// as no legend to avoid.
LeverArmFigure::LegendBox LeverArmFigure::legend_box() const {
  const double fs = px(7);
  LegendBox box{{}, 0.4 * fs, 2.0 * fs, 0.8 * fs, 0.5 * fs, note_fm_.height(), 0.0};
  const auto entries = legend_entries();
  if (entries.empty()) return box;
  for (const auto* m : entries) {
    box.text_w = std::max(box.text_w, note_fm_.horizontalAdvance(QString::fromStdString(m->legend)));
    // All rows share one height, that of the font or of the largest marker, whichever is greater.
    box.row_h = std::max(box.row_h, 2 * marker_radius(*m));
  }
  const double n = static_cast<double>(entries.size());
  // Spacing counts only between rows: three rows of 12 pixels give about 7.5 for the borders, 36
  // for the rows and 9.3 for two gaps, 52.8 in all.
  box.frame = QRectF(axes_.left() + 0.5 * fs, axes_.top() + 0.5 * fs,
                     2 * box.border + box.handle + box.gap + box.text_w,
                     2 * box.border + n * box.row_h + (n - 1) * box.spacing);
  return box;
}

void LeverArmFigure::paint_legend(QPainter& p) const {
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
    if (y >= kHeight) break;  // rows below the figure never show
    const QPointF mark(box.frame.left() + box.border + box.handle / 2.0, y + box.row_h / 2.0);
    draw_marker(p, m->shape, mark, marker_radius(*m), m->color);
    // draw_marker leaves the pen in the marker's colour, so the ink has to be set again for each
    // row's text.
    p.setPen(QColor(figure::kInkColor));
    p.drawText(QRectF(box.frame.left() + box.border + box.handle + box.gap, y, box.text_w + 4, box.row_h),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m->legend));
    y += box.row_h + box.spacing;
  }
}

}  // namespace corvalen
