/*
 * Paints equal-scale plan figures and lets the user pan and zoom them in a widget. lay_out turns
 * bounds, content and view state into a transform, ticks and panel places; paint_plan draws from
 * that result, and PlanView::transform repeats the same layout so that pointer positions match the
 * painted data. Dragging and zooming compute a new centre through the transform and hand it to
 * set_view, which repaints and notifies listeners. Window, PNG and SVG all go through paint_plan,
 * so a change there reaches each of them.
 */
#include "widgets/plan_view.h"

#include <QFontMetricsF>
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
#include "widgets/plot_toolbar.h"
#include "widgets/ui.h"

namespace corvalen {

namespace {

constexpr double kMargin = 8.0;
constexpr double kTickLength = 4.0;
constexpr double kTickGap = 3.0;
constexpr double kSideGap = 14.0;
constexpr double kFitShare = 0.94;  // the fitted data leave a thin border free

struct Layout {
  PlanTransform t;
  QRectF title;
  QRectF side;
  figure::Ticks x_ticks;
  figure::Ticks y_ticks;
};

// A span that can be fitted: a point or a line still gets a width.
QRectF fit_extent(QRectF e) {
  const double span = std::max({e.width(), e.height(), 0.0});
  const double min_span = span > 0.0 ? span * 1e-3 : std::max(1.0, std::abs(e.center().x()) * 1e-6);
  if (e.width() < min_span) e.adjust(-(min_span - e.width()) / 2, 0, (min_span - e.width()) / 2, 0);
  if (e.height() < min_span) e.adjust(0, -(min_span - e.height()) / 2, 0, (min_span - e.height()) / 2);
  return e;
}

double widest(const QFontMetricsF& fm, const figure::Ticks& ticks) {
  double w = 0.0;
  for (double v : ticks.values) w = std::max(w, fm.horizontalAdvance(figure::tick_text(v, ticks.decimals)));
  return w;
}

// Text is measured with the target painter's device, so the same bounds can give a different data
// area on a device of another resolution. Without an extent the transform keeps scale 1 and centre
// (0, 0), and both tick lists stay empty.
Layout lay_out(QPainter& p, const QRectF& bounds, const PlanContent& content, const PlanViewState& view) {
  Layout l;
  const QFontMetricsF title_fm(figure::font(10, p.device(), true), p.device());
  const QFontMetricsF tick_fm(figure::font(8, p.device()), p.device());
  const QFontMetricsF axis_fm(figure::font(9, p.device()), p.device());
  const bool x_titled = !content.x_title().empty();
  const bool y_titled = !content.y_title().empty();

  l.title = QRectF(bounds.left() + kMargin, bounds.top() + kMargin, bounds.width() - 2 * kMargin, title_fm.height());
  const double top = l.title.bottom() + 8.0;
  // Reserves, from the bottom edge up, the margin, the optional axis title, the tick labels, the
  // gap and the tick marks. paint_plan places the same items with the same sums going down from
  // the area, so the two must change together.
  const double bottom = bounds.bottom() - kMargin - (x_titled ? axis_fm.height() + 2.0 : 0.0) - tick_fm.height() -
                        kTickLength - kTickGap;
  const double side_w = content.side_width(p);
  const double right = bounds.right() - kMargin - (side_w > 0.0 ? side_w + kSideGap : 0.0);
  const std::optional<QRectF> extent = content.extent();

  // The y tick labels' width depends on the ticks, which depend on the
  // area: lay out twice, the second time with the labels measured.
  double label_w = tick_fm.horizontalAdvance(QStringLiteral("0000000"));
  // Seven zeros serve as the first guess of the label width. The second pass places the area with
  // the width measured in the first; the width measured at its end is no longer used.
  for (int pass = 0; pass < 2; ++pass) {
    const double left = bounds.left() + kMargin + (y_titled ? axis_fm.height() + 4.0 : 0.0) + label_w + kTickGap +
                        kTickLength;
    // The data area keeps at least 10 units each way even when titles and side panel take up all
    // the room, so the scale stays positive. It may then reach beyond the bounds.
    l.t.area = QRectF(QPointF(left, top), QPointF(std::max(left + 10.0, right), std::max(top + 10.0, bottom)));
    if (extent) {
      const QRectF e = fit_extent(extent->normalized());
      // The tighter axis decides for both. An area of 400 by 300 with data 100 by 50 allows 4 and
      // 6 units per data unit, so the fit is 0.94 * 4 = 3.76; a zoom of 2 doubles that to 7.52.
      const double fit = kFitShare * std::min(l.t.area.width() / e.width(), l.t.area.height() / e.height());
      l.t.scale = fit * std::clamp(view.zoom, PlanView::kMinZoom, PlanView::kMaxZoom);
      l.t.centre = view.centre.value_or(e.center());
      const QRectF v = l.t.visible();
      // The tick request grows with the area but never falls below 2: a width of 450 asks for 5, a
      // height of 360 for 8.
      l.x_ticks = figure::ticks(v.left(), v.right(), std::max(2, static_cast<int>(l.t.area.width() / 90.0)));
      l.y_ticks = figure::ticks(v.top(), v.bottom(), std::max(2, static_cast<int>(l.t.area.height() / 45.0)));
    }
    label_w = std::max(widest(tick_fm, l.y_ticks), 1.0);
  }
  l.side = QRectF(l.t.area.right() + kSideGap, l.t.area.top(), side_w, l.t.area.height());
  return l;
}

}  // namespace

QRectF PlanTransform::visible() const {
  // The area's top left corner holds the smallest x but the largest y, because y runs up in the
  // data and down on the painter. Swapping the y values gives a rectangle with positive height
  // whose top() is the smallest y, the order in which lay_out passes the range to figure::ticks.
  const QPointF a = unmap(area.topLeft());
  const QPointF b = unmap(area.bottomRight());
  return QRectF(QPointF(a.x(), b.y()), QPointF(b.x(), a.y()));
}

PlanContent::~PlanContent() = default;

PlanTransform paint_plan(QPainter& p, const QRectF& bounds, const PlanContent& content, const PlanViewState& view) {
  const Layout l = lay_out(p, bounds, content, view);
  // Paired with the last restore, so the caller's painter gets its pen, font and other settings
  // back.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillRect(bounds, QColor(figure::kBackground));

  p.setPen(QColor(figure::kInkColor));
  p.setFont(figure::font(10, p.device(), true));
  p.drawText(l.title, Qt::AlignHCenter | Qt::AlignVCenter, qs(content.title()));

  const QRectF& area = l.t.area;
  p.fillRect(area, Qt::white);
  // Faint grid at the ticks, under the data.
  p.setPen(QPen(QColor(figure::kGridColor), 0.8));
  for (double v : l.x_ticks.values) {
    // The two axes are mapped independently, so the 0 passed for y has no effect on x. The same
    // holds for the y ticks below.
    const double x = l.t.map(v, 0).x();
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
  }
  for (double v : l.y_ticks.values) {
    const double y = l.t.map(0, v).y();
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }

  // The inner save confines the clip, and whatever painter settings paint_data changes, to the
  // data. Without the restore, the tick marks and labels outside the area would be clipped away.
  p.save();
  p.setClipRect(area);
  content.paint_data(p, l.t);
  p.restore();

  // Drawn after the data so that the frame lies on top. This pen also serves the tick marks, tick
  // labels and axis titles that follow. The empty brush keeps drawRect from filling over the data.
  p.setPen(QPen(QColor(figure::kFrameColor), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(area);

  const QFont tick_font = figure::font(8, p.device());
  const QFontMetricsF tick_fm(tick_font, p.device());
  p.setFont(tick_font);
  for (double v : l.x_ticks.values) {
    const double x = l.t.map(v, 0).x();
    p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + kTickLength));
    const QString text = figure::tick_text(v, l.x_ticks.decimals);
    const double w = tick_fm.horizontalAdvance(text);
    // Drawing text at a point places its baseline there, so the ascent is added to put the top of
    // the label below the gap.
    p.drawText(QPointF(x - w / 2.0, area.bottom() + kTickLength + kTickGap + tick_fm.ascent()), text);
  }
  for (double v : l.y_ticks.values) {
    const double y = l.t.map(0, v).y();
    p.drawLine(QPointF(area.left() - kTickLength, y), QPointF(area.left(), y));
    const QString text = figure::tick_text(v, l.y_ticks.decimals);
    const double w = tick_fm.horizontalAdvance(text);
    // Labels end at the same distance from the tick marks, which right-aligns them. Half the
    // ascent moves the baseline down so that the digits sit roughly centred on the tick.
    p.drawText(QPointF(area.left() - kTickLength - kTickGap - w, y + tick_fm.ascent() / 2.0 - 1.0), text);
  }

  const QFont axis_font = figure::font(9, p.device());
  const QFontMetricsF axis_fm(axis_font, p.device());
  p.setFont(axis_font);
  if (!content.x_title().empty()) {
    const QRectF r(area.left(), area.bottom() + kTickLength + kTickGap + tick_fm.height() + 2.0, area.width(),
                   axis_fm.height());
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, qs(content.x_title()));
  }
  if (!content.y_title().empty()) {
    p.save();
    // After the turn by -90 degrees, local x runs up the page and local y runs to the right. The
    // rectangle is therefore as wide as the area is high, centred on it, and extends from the
    // margin towards the tick labels.
    p.translate(bounds.left() + kMargin, area.center().y());
    p.rotate(-90.0);
    p.drawText(QRectF(-area.height() / 2.0, 0.0, area.height(), axis_fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               qs(content.y_title()));
    p.restore();
  }
  if (l.side.width() > 0.0) content.paint_side(p, l.side);
  p.restore();
  return l.t;
}

PlanView::PlanView(std::shared_ptr<const PlanContent> content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setMinimumSize(minimumSizeHint());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Replaces the minimum height of 260 set above with a fixed 480; the minimum width of 320 stays.
  setFixedHeight(kHeight);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("Drag to pan, Ctrl + scroll to zoom."));
  ui::claim_wheel(this);  // Ctrl + wheel zooms here and leaves the page alone
}

// Zoom is clamped here, so view_.zoom is never zero when zoom_at divides by it. The centre is not
// limited: the data can be panned out of sight.
void PlanView::set_view(PlanViewState view) {
  view.zoom = std::clamp(view.zoom, kMinZoom, kMaxZoom);
  view_ = view;
  update();
  emit view_changed();
}

// An empty state means zoom 1 and no centre, so the layout takes the extent's centre again.
void PlanView::reset_view() { set_view({}); }

PlanTransform PlanView::transform() const {
  // Laid out as paintEvent lays it out, on a scratch device of the same resolution.
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  // 96 dots per inch become 3780 per metre, which Qt rounds back to 96, so fonts measure as they
  // do on the widget.
  scratch.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
  scratch.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
  QPainter p(&scratch);
  return lay_out(p, QRectF(rect()), *content_, view_).t;
}

// Keeps the data point under the pointer in place. At scale 4, a pointer 40 units right of the
// area's centre lies 10 data units from it; doubling the zoom makes that 5, so the centre moves 5
// towards the pointer.
void PlanView::zoom_at(QPointF at, double factor) {
  const PlanTransform t = transform();
  if (!(t.scale > 0.0)) return;
  const QPointF anchor = t.unmap(at);
  const double zoom = std::clamp(view_.zoom * factor, kMinZoom, kMaxZoom);
  // Uses the clamped zoom, not the factor. At a zoom limit the scale then stays the same and the
  // picture does not drift.
  const double scale = t.scale * zoom / view_.zoom;
  const QPointF centre(anchor.x() - (at.x() - t.area.center().x()) / scale,
                       anchor.y() + (at.y() - t.area.center().y()) / scale);
  set_view({zoom, centre});
}

bool PlanView::save_image(const QString& path) const {
  std::string error;
  return save_image(path, error);
}

bool PlanView::save_image(const QString& path, std::string& error) const {
  return save_file_with(path.toStdString(), [&](QIODevice& device, std::string&) { return draw_image(path, device); },
                        error);
}

bool PlanView::draw_image(const QString& path, QIODevice& device) const {
  // A widget with no width or height yet is saved at the default size.
  const QSize size = this->size().isEmpty() ? QSize(kWidth, kHeight) : this->size();
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(static_cast<int>(figure::kDpi));
    svg.setTitle(qs(content_->title()));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    paint_plan(painter, QRectF(QPointF(0, 0), size), *content_, view_);
    return painter.end();
  }
  // Twice the screen's pixels: sharp when printed or zoomed.
  QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
  // With a pixel ratio of 2 the painting still uses coordinates of `size`, while a 576 by 480 view
  // fills 1152 by 960 pixels. The doubled dots per metre keep the image's nominal physical size
  // unchanged.
  image.setDevicePixelRatio(2.0);
  const int dots_per_metre = static_cast<int>(std::lround(2.0 * figure::kDpi / 0.0254));
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  image.fill(QColor(figure::kBackground));
  {
    // The painter has to be finished before the image is encoded, hence the inner scope.
    QPainter painter(&image);
    paint_plan(painter, QRectF(QPointF(0, 0), size), *content_, view_);
  }
  return image.save(&device, "PNG");
}

void PlanView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint_plan(painter, QRectF(rect()), *content_, view_);
}

void PlanView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  drag_from_ = event->position();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void PlanView::mouseMoveEvent(QMouseEvent* event) {
  // drag_from_ doubles as the drag flag: it holds a position only between a left press and its
  // release.
  if (!drag_from_) return QWidget::mouseMoveEvent(event);
  const PlanTransform t = transform();
  const QPointF d = event->position() - *drag_from_;
  drag_from_ = event->position();
  if (!(t.scale > 0.0)) return;
  // The centre moves against the drag so that the data follow the pointer. At scale 2, a drag of
  // 10 right and 10 down lowers the centre's x by 5 and raises its y by 5. Starting from t.centre
  // also covers a view that has no centre of its own yet.
  set_view({view_.zoom, QPointF(t.centre.x() - d.x() / t.scale, t.centre.y() + d.y() / t.scale)});
  event->accept();
}

void PlanView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_from_) return QWidget::mouseReleaseEvent(event);
  drag_from_.reset();
  setCursor(Qt::OpenHandCursor);
  event->accept();
}

void PlanView::wheelEvent(QWheelEvent* event) {
  // Ctrl + wheel zooms; the plain wheel scrolls the page past the picture.
  if (!(event->modifiers() & Qt::ControlModifier)) return event->ignore();
  const double notches = event->angleDelta().y() / 120.0;
  // Steps multiply: two notches zoom by 1.44, and one notch back undoes one forward unless a limit
  // was reached.
  if (notches != 0.0) zoom_at(event->position(), std::pow(1.2, notches));
  event->accept();
}

PlanView* build_plan_plot(QWidget* parent, std::shared_ptr<const PlanContent> content, const Theme& theme,
                          const std::string& suggested_file) {
  auto* view = new PlanView(std::move(content));
  ui::pack(parent, view, {0, 0, 0}, ui::Anchor::Stretch);
  PlotToolbar bar = make_plot_toolbar(
      view, theme, [view] { view->reset_view(); }, [view](const QString& path, std::string& error) { return view->save_image(path, error); },
      suggested_file);
  ui::pack(parent, bar.strip, {0, 0, 0}, ui::Anchor::Stretch);
  QLabel* zoom = bar.status;
  auto show_zoom = [view, zoom] { zoom->setText(QString::fromStdString(fmt::format("zoom {:.0f} %", view->view().zoom * 100.0))); };
  // Fills in the zoom before the first view_changed arrives. The label is the connection's
  // context, so updates stop when it is destroyed.
  show_zoom();
  QObject::connect(view, &PlanView::view_changed, zoom, show_zoom);
  return view;
}

}  // namespace corvalen
