#include "widgets/file_actions.h"

#include <filesystem>
#include <system_error>

#include "base_tool.h"
#include "core/desktop.h"

namespace corvalen {

namespace {

// Paths arrive as UTF-8 text from the form.
std::filesystem::path fs_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(fs_path(path), ec);
}

std::string base_name(const std::string& path) {
  const std::u8string name = fs_path(path).filename().u8string();
  return std::string(name.begin(), name.end());
}

void open_in_editor(BaseTool& tool, const std::string& key) {
  const std::string path = tool.get(key);
  if (path.empty()) {
    tool.show_error("Please select a file first.");
    return;
  }
  if (!is_regular_file(path)) {
    tool.show_error("File not found:\n" + path);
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
