// The toolbar under every picture of the tools (the 3-D lever-arm view, the
// plan views): Home, Save image… and a muted status text on the right.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/export.h"
#include "core/theme.h"

class QLabel;
class QWidget;

namespace corvalen {

struct PlotToolbar {
  QWidget* strip = nullptr;   // the toolbar itself, in `content_bg`
  QLabel* status = nullptr;   // the text on the right (view angles, zoom, …)
};

// home resets the picture's view; save writes it to a path ending in .png or
// .svg and returns false with the reason on failure (shown in an error dialog). The save
// dialog proposes suggested_name.
CORVALEN_API PlotToolbar make_plot_toolbar(QWidget* owner, const Theme& theme, std::function<void()> home,
                                           std::function<bool(const QString&, std::string&)> save,
                                           const std::string& suggested_name);

}  // namespace corvalen
