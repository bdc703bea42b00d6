// The rotatable 3-D view of sensor lever arms shared by the file analyzers:
// the widget around the figure (lever_arm_figure.h), an orthographic
// projection (lever_arm_projection.h) drawn with QPainter (no OpenGL). Drag
// rotates, Ctrl + wheel zooms (the plain wheel scrolls the page), and a
// toolbar below offers Home and Save image (PNG, SVG).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <string>

#include "core/export.h"
#include "core/theme.h"
#include "widgets/lever_arm_projection.h"

class QIODevice;
class QPainter;

namespace corvalen {

class LeverArmFigure;
struct LeverArmNoteText;

class CORVALEN_API LeverArmView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 576;  // the figure's size
  static constexpr int kHeight = 480;
  static constexpr double kElevation = LeverArmCamera::kHomeElevation;
  static constexpr double kAzimuth = LeverArmCamera::kHomeAzimuth;

  explicit LeverArmView(LeverArmScene scene, QWidget* parent = nullptr);

  const LeverArmScene& scene() const { return scene_; }
  double elevation() const { return elevation_; }
  double azimuth() const { return azimuth_; }
  double zoom() const { return zoom_; }
  // Elevation is held within -90..90 degrees, azimuth wrapped to -180..180,
  // zoom within 0.25..8.
  void set_view(double elevation, double azimuth, double zoom = 1.0);
  // Home: the initial view angles and zoom.
  void reset_view();
  // Saves the figure as PNG or SVG (by the file's suffix); false on failure.
  bool save_image(const QString& path);
  // The same; on failure error holds the reason ("No space left on device").
  bool save_image(const QString& path, std::string& error);
  // Draws the whole figure at its own size (also used for saving).
  void render(QPainter& painter);

  // Where the figure sits in the widget (centred; the widget may be wider).
  QRectF figure_rect() const;
  // The widget position of a scene point (forward, starboard, down) in the
  // current view.
  QPointF project(double x, double y, double z) const;
  // Where the annotation boxes (in the order of the markers that have one)
  // and the three axis titles (their upright bounding boxes) sit in the
  // figure, in the current view, the eight places each box could take, and
  // whether each box is drawn (boxes too many to come clear of each other
  // leave out those that would land on one already drawn; the places of a
  // box left out are not worked out).
  struct Labels {
    std::vector<QRectF> notes;
    std::vector<QRectF> titles;
    std::vector<std::vector<QRectF>> places;
    std::vector<bool> shown;
  };
  Labels label_boxes() const;

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  QSize minimumSizeHint() const override { return {kWidth, kHeight}; }

 signals:
  void view_changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool draw_image(const QString& path, QIODevice& device);

  LeverArmScene scene_;
  double elevation_ = kElevation;
  double azimuth_ = kAzimuth;
  double zoom_ = 1.0;
  QPoint drag_from_;
  bool dragging_ = false;
  // The home view's fit, kept per device resolution (fonts decide it).
  struct Fit {
    int dpi = 0;
    double scale = 0.0;
    QPointF centre;
  };
  mutable Fit fit_;
  // The annotations as measured for one device resolution.
  struct Measured;
  mutable std::shared_ptr<Measured> measured_;
  std::vector<LeverArmNoteText>& measured_notes(const QPaintDevice* device) const;
  void lay_out_figure(LeverArmFigure& figure, const QPaintDevice* device) const;
};

// Clears nothing: adds the view (filling the width) and, below it, a strip in
// `content_bg` holding the toolbar (Home, Save image…) to parent's stack.
// Returns the view.
CORVALEN_API LeverArmView* build_lever_arm_plot(QWidget* parent, LeverArmScene scene, const Theme& theme);

}  // namespace corvalen
