// The lever-arm view's figure, laid out for one view and painted: a 576 x
// 480 figure in #f5f7fa, equal scaling in a cube that always holds the
// origin, point markers with depth shading, dashed lines from the origin,
// boxed annotations, a legend, axis titles, unfilled panes with a faint
// grid. It paints on any device (the window, a PNG, an SVG) in figure
// pixels; the widget around it is LeverArmView.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "widgets/figure.h"
#include "widgets/lever_arm_labels.h"
#include "widgets/lever_arm_projection.h"

class QPaintDevice;
class QPainter;

namespace corvalen {

// The lines and box size of a marker's annotation, which no view changes:
// measured once for each device resolution, when first needed.
struct LeverArmNoteText {
  QStringList lines;
  QSizeF size;
  bool measured = false;
};

// Everything the figure draws, laid out for one view.
class LeverArmFigure {
 public:
  static constexpr int kWidth = 576;
  static constexpr int kHeight = 480;

  using NoteText = LeverArmNoteText;

  LeverArmFigure(const LeverArmScene& scene, std::vector<NoteText>& note_texts, const QPaintDevice* device);

  // Scale (pixels per half edge of the cube) and centre of the home view:
  // the largest cube whose ticks, titles and annotations fit the axes area
  // and stay clear of the legend (moving right or down into spare room).
  void fit_home();

  // Without notes, the annotation boxes and lines are left out (for the
  // fit, which then asks nothing of them).
  void lay_out(const LeverArmCamera& cam, double scale, QPointF centre, bool with_notes = true);

  QRectF bounds(bool with_notes) const;
  // True when labels, markers or (optionally) annotations reach into r.
  bool overlaps(const QRectF& r, bool with_notes) const;

  QPointF project(double x, double y, double z) const { return proj_.project(x, y, z); }

  void paint(QPainter& p) const;

  double home_scale() const { return scale_; }
  QPointF home_centre() const { return centre_; }
  void set_home(double scale, QPointF centre) {
    scale_ = scale;
    centre_ = centre;
  }
  const QRectF& axes() const { return axes_; }

  std::vector<QRectF> note_boxes() const;
  std::vector<bool> notes_shown() const;
  std::vector<std::vector<QRectF>> note_places() const;
  std::vector<QRectF> title_boxes() const;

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
  using Note = LabelNote;
  using Vec = lever_arm::Vec;
  using Edge = std::pair<Vec, Vec>;

  static QRectF text_rect(const Text& t);
  static QRectF dot_rect(const Dot& d);

  QPointF to_screen(const Vec& b) const { return proj_.to_screen(b); }

  // The edge carrying each axis's ticks, as in matplotlib: x and y along the
  // floor (the z pane) on the near side, z up the near edge of the x pane.
  std::array<Edge, 3> axis_edges() const;
  // Outward direction of each axis's ticks, in box space.
  Vec tick_direction(int axis) const;

  void lay_out_panes(const std::array<figure::Ticks, 3>& ticks);
  void lay_out_axis(int axis, const Edge& edge, const figure::Ticks& ticks);
  void lay_out_markers(bool with_notes);

  // Whether the boxes are few and small enough to search places for
  // (lever_arm_labels.h): at most kMostSearched, together at most
  // kMostCover times the axes area.
  static constexpr std::size_t kMostSearched = 48;
  static constexpr double kMostCover = 4.0;
  bool notes_searched();

  const NoteText& note_text(std::size_t marker);
  // A box's height needs its line count only.
  double note_height(std::size_t marker) const;
  LabelText label_text() const;
  void place_notes();

  std::vector<const LeverArmMarker*> legend_entries() const;
  // Legend metrics in the manner of matplotlib, in units of its font size.
  struct LegendBox {
    QRectF frame;
    double border, handle, gap, spacing, row_h, text_w;
  };
  LegendBox legend_box() const;
  QRectF legend_frame() const { return legend_box().frame; }
  void paint_legend(QPainter& p) const;

  const LeverArmScene& scene_;
  std::vector<NoteText>& note_texts_;  // by marker, measured when first needed
  std::optional<bool> searched_;
  LeverArmProjection proj_;  // the view laid out last
  QFont tick_font_, axis_font_, title_font_, note_font_;
  QFontMetricsF tick_fm_, axis_fm_, title_fm_, note_fm_;
  QRectF title_rect_, axes_;
  double scale_ = 100.0;
  QPointF centre_;

  double back_[3] = {-1, 1, -1};
  std::vector<Stroke> strokes_, grid_, lines_;
  std::vector<Text> texts_;
  std::vector<Dot> dots_;
  std::vector<Note> notes_;
};

}  // namespace corvalen
