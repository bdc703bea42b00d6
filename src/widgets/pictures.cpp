/*
 * Wraps the lever-arm and plan views as pictures: a size together with a function that paints
 * later onto a given painter. The view state is copied from the live widget when the picture is
 * made, so later rotating or zooming does not alter it and the widget need not outlive it.
 */
#include "widgets/pictures.h"

#include <QPainter>

namespace corvalen {

Picture lever_arm_picture(LeverArmScene scene, const LeverArmView* live) {
  const double elevation = live != nullptr ? live->elevation() : LeverArmView::kElevation;
  const double azimuth = live != nullptr ? live->azimuth() : LeverArmView::kAzimuth;
  const double zoom = live != nullptr ? live->zoom() : 1.0;
  // Copies of the paint function share this one scene. Each call gives its temporary view a copy,
  // so the picture can be painted repeatedly.
  auto shared = std::make_shared<LeverArmScene>(std::move(scene));
  return {QSizeF(LeverArmView::kWidth, LeverArmView::kHeight),
          [shared, elevation, azimuth, zoom](QPainter& p, const QRectF& area) {
            // A view that is never shown draws the figure onto the painter.
            LeverArmView view(*shared);
            view.set_view(elevation, azimuth, zoom);
            p.save();
            // Only the area's corner is used; the figure keeps its own size and is not scaled to
            // the area.
            p.translate(area.topLeft());
            view.render(p);
            p.restore();
          }};
}

Picture plan_picture(std::shared_ptr<const PlanContent> content, const PlanView* live) {
  const PlanViewState state = live != nullptr ? live->view() : PlanViewState{};
  // A live view without a width yet falls back to the default size.
  const QSizeF size = live != nullptr && live->width() > 0 ? QSizeF(live->size()) : QSizeF(PlanView::kWidth, PlanView::kHeight);
  return {size, [content = std::move(content), state](QPainter& p, const QRectF& area) {
            paint_plan(p, area, *content, state);
          }};
}

}  // namespace corvalen
