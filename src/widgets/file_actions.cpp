#include "widgets/file_actions.h"

#include "base_tool.h"
#include "core/desktop.h"

namespace corvalen {

void open_in_editor(BaseTool& tool, const std::string& key) {
  const std::string path = tool.get(key);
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
