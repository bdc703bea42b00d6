// Finds the tool modules in the tools/ tree at start-up and hands their tool
// classes to the shell. No list of tools exists: adding a module file to the
// tree adds its tools.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/export.h"
#include "core/log.h"
#include "tool_module.h"

class QPluginLoader;

namespace corvalen {

class CORVALEN_API PluginRegistry {
 public:
  using Category = std::pair<std::string, std::vector<const ToolClass*>>;

  PluginRegistry();
  ~PluginRegistry();
  PluginRegistry(const PluginRegistry&) = delete;
  PluginRegistry& operator=(const PluginRegistry&) = delete;

  // Walks the tree below tools_dir, loading every module file in path order
  // (files whose own name begins with "_" excepted), then logs the count.
  void discover(const std::string& tools_dir = "tools");

  // Loads one module file and registers its tool classes in ascending order
  // of their declared names. A failure is logged and the file skipped.
  void _load_file(const std::string& path);

  // Registers the classes of a module already in memory, as _load_file does
  // with the classes of a loaded file.
  void register_module(const ToolModule& module);

  // All registered classes sorted by CATEGORY, then NAME (code points, stable).
  std::vector<const ToolClass*> all_tools() const;
  // Categories in text order, each with its classes in NAME order.
  std::vector<Category> by_category() const;
  // The first registered class whose NAME matches, ignoring letter case.
  const ToolClass* find(std::string_view name) const;
  // The class that opens a file of this name, among all_tools() (the free
  // function below).
  const ToolClass* tool_for_file(const std::string& path) const;

  // Registered classes in registration order.
  const std::vector<std::unique_ptr<ToolClass>>& tools() const { return _tools; }

  // True when a module file name sorts paths ignoring case (Windows).
  static bool case_insensitive_paths();

 private:
  void register_classes(ToolClassList classes);

  std::vector<std::unique_ptr<ToolClass>> _tools;
  std::vector<std::unique_ptr<QPluginLoader>> loaders_;
  Logger log_{"plugin_registry"};
};

// The tool that opens a file of this name: the first (in the order given)
// whose OPENS has a pattern other than "*" matching it, ignoring letter case;
// failing that the first whose OPENS holds "*". nullptr when none does.
CORVALEN_API const ToolClass* tool_for_file(const std::vector<const ToolClass*>& tools, const std::string& path);

// Module files below root in the registry's visiting order: compared
// component by component by code points (lower-cased where paths ignore case).
CORVALEN_API std::vector<std::string> module_files_in_order(const std::string& root);

}  // namespace corvalen
