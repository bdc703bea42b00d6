/*
 * Shows a lever-arm scene in a widget that is rotated by dragging and zoomed with Ctrl + wheel,
 * and saves it as an image. The widget holds only the scene, two angles and a zoom; each paint,
 * save or position query builds a short-lived LeverArmFigure from them and lays it out for its
 * target device. Text measurements and the home fit outlive those figures in two caches keyed by
 * device resolution. User input goes through set_view, which schedules a repaint and emits
 * view_changed.
 */
#include "widgets/lever_arm_view.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "core/save_file.h"
#include "widgets/figure.h"
#include "widgets/lever_arm_figure.h"
#include "widgets/plot_toolbar.h"
#include "widgets/ui.h"

namespace corvalen {
namespace {

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 8.0;

}  // namespace

static_assert(LeverArmView::kWidth == LeverArmFigure::kWidth && LeverArmView::kHeight == LeverArmFigure::kHeight);

// Has one notes entry per marker, with or without an annotation, so a marker's index in the scene
// is also its index here.
struct LeverArmView::Measured {
  int dpi = 0;
  std::vector<LeverArmNoteText> notes;  // by marker
};

LeverArmView::LeverArmView(LeverArmScene scene, QWidget* parent) : QWidget(parent), scene_(std::move(scene)) {
  setMinimumSize(kWidth, kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  resize(kWidth, kHeight);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Drag to rotate, Ctrl + scroll to zoom."));
  ui::claim_wheel(this);
}

// The one place where the angles and zoom change after construction, so their limits hold
// everywhere else. The signal is emitted even when the clamped values equal the old ones.
void LeverArmView::set_view(double elevation, double azimuth, double zoom) {
  elevation_ = std::clamp(elevation, -90.0, 90.0);
  azimuth_ = wrap_azimuth(azimuth);
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  update();
  emit view_changed();
}

void LeverArmView::reset_view() { set_view(kElevation, kAzimuth, 1.0); }

// A widget 776 wide puts the figure at x = 100. In a widget smaller than the figure the offset
// stops at 0, so the excess is cut off at the right and bottom.
QRectF LeverArmView::figure_rect() const {
  return {std::max(0.0, (width() - kWidth) / 2.0), std::max(0.0, (height() - kHeight) / 2.0), double(kWidth),
          double(kHeight)};
}

// Returns a reference into the cache, which a later call for a device of another resolution
// replaces. Use the reference before asking for another device. The scene does not change after
// construction, so resolution alone decides whether the cache still fits.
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
  // The fit is taken once per resolution and reused for every angle, so rotating does not change
  // the figure's size. fit_home must run before the home scale and centre are read. Only the
  // latest resolution is kept: saving at a different one makes the next screen paint fit again.
  if (fit_.dpi != dpi) {
    figure.fit_home();
    fit_ = {dpi, figure.home_scale(), figure.home_centre()};
  } else {
    figure.set_home(fit_.scale, fit_.centre);
  }
  figure.lay_out(LeverArmCamera(elevation_, azimuth_), fit_.scale * zoom_, fit_.centre);
}

QPointF LeverArmView::project(double x, double y, double z) const {
  LeverArmFigure figure(scene_, measured_notes(this), this);
  lay_out_figure(figure, this);
  // The figure works from its own top left corner, so the offset turns its result into widget
  // coordinates. label_boxes leaves its rectangles in figure coordinates.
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
  // Any suffix other than .svg, in whatever case, gets PNG data.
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
  // An inch is 0.0254 m. The resolution has to be set before painting starts, because the notes
  // and the fit are chosen by the image's logical DPI.
  const int dots_per_metre = static_cast<int>(std::lround(figure::kDpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(QColor(figure::kBackground));
  {
    // The inner scope ends the painter before the image is written out.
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
  // Moving the start point along makes each event turn the view by its own step only. From the
  // home view, 288 pixels to the right take the azimuth from -60 to -150. Once the elevation is
  // held at 90, dragging back up lowers it at once, since the surplus is not stored.
  drag_from_ = at;
  // As matplotlib: a drag across the figure turns the view by 180 degrees;
  // dragging down raises the eye, dragging right turns the azimuth back.
  set_view(elevation_ + 180.0 * d.y() / kHeight, azimuth_ - 180.0 * d.x() / kWidth, zoom_);
  event->accept();
}

void LeverArmView::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a drag leaves the drag running.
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
  // Qt reports 120 units per wheel notch, so 240 units give a factor of 1.1 squared, 1.21. Finer
  // devices give fractions of a notch. A purely horizontal scroll with Ctrl held is accepted but
  // changes nothing.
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
  // The constructor emits no view_changed, so the first text is set by hand. The label is the
  // connection's context object, so the connection ends when the label is destroyed.
  show_angles();
  QObject::connect(view, &LeverArmView::view_changed, angles, show_angles);
  return view;
}

}  // namespace corvalen
