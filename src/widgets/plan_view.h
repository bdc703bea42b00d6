// A plan view: a 2-D picture in the data's own units with equal scale on
// both axes (x east, y north), ticks in those units, a title, and room on
// the right for a legend or a colour bar. A drag pans, Ctrl + wheel zooms
// about the pointer (the plain wheel is left to the page), Home fits the
// data again. What is drawn comes from a PlanContent, so the same picture
// paints into the window, a PNG, an SVG or a PDF.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "core/export.h"
#include "core/theme.h"

class QIODevice;
class QPainter;

namespace corvalen {

// Data coordinates to the painter's: equal scale, y up.
struct PlanTransform {
  QRectF area;         // the data area on the painter
  double scale = 1.0;  // painter units per data unit
  QPointF centre;      // the data point at the area's centre

  QPointF map(double x, double y) const {
    return {area.center().x() + (x - centre.x()) * scale, area.center().y() - (y - centre.y()) * scale};
  }
  QPointF unmap(QPointF p) const {
    return {centre.x() + (p.x() - area.center().x()) / scale, centre.y() - (p.y() - area.center().y()) / scale};
  }
  // The data rectangle the area shows.
  QRectF visible() const;
};

class CORVALEN_API PlanContent {
 public:
  virtual ~PlanContent();
  virtual std::string title() const = 0;
  virtual std::string x_title() const { return {}; }
  virtual std::string y_title() const { return {}; }
  // The data's extent (a point or a line is fine); nullopt when there is
  // nothing to show.
  virtual std::optional<QRectF> extent() const = 0;
  // Draws the data; the painter is clipped to t.area.
  virtual void paint_data(QPainter& p, const PlanTransform& t) const = 0;
  // Width the panel right of the data area needs (legend, colour bar), in
  // the painter's units; 0 for none.
  virtual double side_width(QPainter& /*p*/) const { return 0.0; }
  virtual void paint_side(QPainter& /*p*/, const QRectF& /*area*/) const {}
};

// The user's view: zoom relative to the fit of the whole extent, and the
// data point at the centre (the extent's centre when absent).
struct PlanViewState {
  double zoom = 1.0;
  std::optional<QPointF> centre;
};

// Paints the whole figure (background, title, axes, ticks, data, side panel)
// into bounds. Returns the transform it used.
CORVALEN_API PlanTransform paint_plan(QPainter& p, const QRectF& bounds, const PlanContent& content,
                                      const PlanViewState& view = {});

class CORVALEN_API PlanView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 576;
  static constexpr int kHeight = 480;
  static constexpr double kMinZoom = 0.5;
  static constexpr double kMaxZoom = 1024.0;

  explicit PlanView(std::shared_ptr<const PlanContent> content, QWidget* parent = nullptr);

  const PlanContent& content() const { return *content_; }
  const PlanViewState& view() const { return view_; }
  void set_view(PlanViewState view);
  // Home: the whole extent, centred.
  void reset_view();
  // Zooms by factor about a widget position.
  void zoom_at(QPointF at, double factor);
  // The transform of the last layout, in widget coordinates.
  PlanTransform transform() const;
  // Saves the picture as PNG or SVG (by the file's suffix); false on failure.
  bool save_image(const QString& path) const;
  // The same; on failure error holds the reason ("No space left on device").
  bool save_image(const QString& path, std::string& error) const;

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  QSize minimumSizeHint() const override { return {320, 260}; }

 signals:
  void view_changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool draw_image(const QString& path, QIODevice& device) const;

  std::shared_ptr<const PlanContent> content_;
  PlanViewState view_;
  std::optional<QPointF> drag_from_;
};

// Adds the view (filling the width) and, below it, the picture toolbar (Home,
// Save image…, the zoom) to parent's stack. Returns the view.
CORVALEN_API PlanView* build_plan_plot(QWidget* parent, std::shared_ptr<const PlanContent> content,
                                       const Theme& theme, const std::string& suggested_file);

}  // namespace corvalen
