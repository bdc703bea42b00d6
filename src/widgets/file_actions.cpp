#include "widgets/file_actions.h"

#include "base_tool.h"
#include "core/file_outcome.h"
#include "file_analyzer_tool.h"

#include <algorithm>
#include "core/desktop.h"

namespace corvalen {

void open_in_editor(BaseTool& tool, const std::string& key) {
  std::string path = tool.get(key);
  // Several files in the field: the one chosen in the summary table, else the first.
  if (const auto paths = split_paths(path); paths.size() > 1) {
    auto* analyzer = dynamic_cast<FileAnalyzerTool*>(&tool);
    const std::string chosen = analyzer != nullptr ? analyzer->selected_path() : std::string();
    path = std::find(paths.begin(), paths.end(), chosen) != paths.end() ? chosen : paths.front();
  }
  if (path.empty()) {
    tool.show_error("Please select a file first.");
    return;
  }
  if (auto problem = file_problem(path)) {
    tool.show_error(*problem);
    return;
  }
  // A text editor, never this program: the desktop's default for text files may be it.
  const auto command = desktop().text_editor_command(path);
  if (!command) {
    tool.show_error("No text editor is set up to open this file.");
    return;
  }
  std::string error;
  if (!desktop().start_detached(command->front(), {command->begin() + 1, command->end()}, error)) {
    tool.show_error("Could not open file:\n" + error);
  }
}

}  // namespace corvalen
