// The controls the file analyzers with a lever-arm view share, below their
// file picker: the button row "Analyze & Plot" / "Open in Text Editor", the
// hint on using the view, and the plot area that holds the view.
#pragma once

#include <functional>

#include "core/export.h"

class QWidget;

namespace corvalen {

class BaseTool;

// Adds the three to the tool's form. "Analyze & Plot" is the tool's action
// button; "Open in Text Editor" calls open_in_editor. Returns the plot area:
// a plain frame in `content_bg` with a stack layout, filling the width.
CORVALEN_API QWidget* add_analyzer_controls(BaseTool& tool, std::function<void()> open_in_editor);

}  // namespace corvalen
