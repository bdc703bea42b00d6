// The tools' pictures for documents: the 3-D lever-arm view and plan views
// as Pictures that paint onto any QPainter (a PDF page, an SVG).
#pragma once

#include <memory>

#include "core/export.h"
#include "widgets/lever_arm_view.h"
#include "widgets/plan_view.h"
#include "widgets/report_document.h"

namespace corvalen {

// The lever-arm view of a scene, at the angles and zoom of `live` (the view
// the window shows) or at the initial view when live is null.
CORVALEN_API Picture lever_arm_picture(LeverArmScene scene, const LeverArmView* live = nullptr);

// A plan view of the content, as `live` shows it (zoom and centre) or whole
// when live is null.
CORVALEN_API Picture plan_picture(std::shared_ptr<const PlanContent> content, const PlanView* live = nullptr);

}  // namespace corvalen
