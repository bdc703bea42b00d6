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
  if (const auto missing = desktop().missing_opener()) {
    tool.show_error("No application is set up to open this file (" + *missing + " was not found).");
    return;
  }
  std::string error;
  if (!desktop().open_with_default_app(path, error)) tool.show_error("Could not open file:\n" + error);
}

}  // namespace corvalen
