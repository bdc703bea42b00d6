// Actions the file analyzers share.
#pragma once

#include <string>

#include "core/export.h"
#include "core/paths.h"

namespace corvalen {

class BaseTool;

// "Open in Text Editor": opens the file named in the tool's `key` field in a
// text editor that is not this program (Desktop::text_editor_command), not
// waiting for it. Problems are shown in the tool's error dialog: "Please
// select a file first.", the path's problem (file_problem), "No text editor
// is set up to open this file.", "Could not open file:" + line feed + reason.
CORVALEN_API void open_in_editor(BaseTool& tool, const std::string& key = "filepath");

}  // namespace corvalen
