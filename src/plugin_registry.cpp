/*
 * Walks a folder tree for shared libraries, checks each one's plugin metadata and collects the
 * tool classes they export. discover feeds the sorted paths to _load_file, which passes a module's
 * classes to register_classes, the one place where the list of tools grows. The lookups work on
 * that list and hand out pointers into it, which is why entries are held by unique_ptr and the
 * loaders are kept.
 */
#include "plugin_registry.h"

#include <QJsonObject>
#include <QLibrary>
#include <QFileInfo>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/qstring.h"

namespace corvalen {
namespace fs = std::filesystem;

namespace {

// Splitting a path lets folders compare name by name. "a/z.so" then sorts before "a-b/c.so", while
// as plain text "-" sorts before "/" and would reverse them.
std::vector<std::string> components(const fs::path& relative, bool lower) {
  std::vector<std::string> out;
  for (const auto& part : relative) {
    std::string s = part.string();
    if (lower) s = QString::fromStdString(s).toLower().toStdString();
    out.push_back(std::move(s));
  }
  return out;
}

// Judged by the file name's ending for the platform, such as .so or .dll; the file is not opened.
bool is_module_file(const fs::path& p) {
  return QLibrary::isLibrary(QString::fromStdString(p.filename().string()));
}

}  // namespace

PluginRegistry::PluginRegistry() = default;

PluginRegistry::~PluginRegistry() {
  // The modules stay loaded for the life of the process: the tool classes
  // point into them. Dropping the loaders does not unload.
  _tools.clear();
}

bool PluginRegistry::case_insensitive_paths() {
#if defined(_WIN32)
  return true;
#else
  return false;
#endif
}

std::vector<std::string> module_files_in_order(const std::string& root) {
  const fs::path base(root);
  const bool lower = PluginRegistry::case_insensitive_paths();
  std::vector<std::pair<std::vector<std::string>, std::string>> found;
  std::error_code ec;
  // A missing root or a failing step of the walk sets ec and ends the loop, and the modules found
  // so far are still returned.
  fs::recursive_directory_iterator it(base, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // A separate error code, so that one entry whose type cannot be read is skipped without ending
    // the walk.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || !is_module_file(it->path())) continue;
    found.emplace_back(components(it->path().lexically_relative(base), lower), it->path().string());
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(found.size());
  for (auto& f : found) out.push_back(std::move(f.second));
  return out;
}

void PluginRegistry::discover(const std::string& tools_dir) {
  std::error_code ec;
  fs::path dir = fs::absolute(fs::path(tools_dir), ec);
  const fs::path resolved = fs::weakly_canonical(dir, ec);
  if (!ec) dir = resolved;
  if (!fs::exists(dir, ec)) {
    log_.warning("Tools directory not found: " + dir.string());
    return;
  }
  for (const std::string& path : module_files_in_order(dir.string())) {
    // Looks at the file's own name alone; modules inside a folder whose name begins with "_" are
    // still loaded.
    if (fs::path(path).filename().string().rfind('_', 0) == 0) continue;
    _load_file(path);
  }
  log_.info("Registry: " + std::to_string(_tools.size()) + " tool(s) loaded");
}

void PluginRegistry::_load_file(const std::string& path) {
  const std::string file_name = fs::path(path).filename().string();
  auto fail = [&](const std::string& message, const std::string& trace) {
    log_.error("Could not load " + file_name + ": " + message, trace);
  };
  auto loader = std::make_unique<QPluginLoader>(QString::fromStdString(path));
  // Qt reads the metadata without running the library, so a module built for another interface is
  // turned away before any of its code executes.
  const QString iid = loader->metaData().value(QStringLiteral("IID")).toString();
  if (iid.isEmpty()) {
    // Not a plugin at all: let the loader say why.
    loader->load();
    fail(loader->errorString().toStdString(), "  while loading " + path);
    return;
  }
  if (iid != QStringLiteral(CORVALEN_TOOL_MODULE_IID)) {
    fail("not a tool module of this version (interface " + iid.toStdString() + ", expected " +
             CORVALEN_TOOL_MODULE_IID + ")",
         "  while loading " + path);
    return;
  }
  // This loads the library and creates its root object; null means the load failed, and the loader
  // then holds the reason.
  QObject* instance = loader->instance();
  auto* module = qobject_cast<ToolModule*>(instance);
  if (module == nullptr) {
    fail(instance == nullptr ? loader->errorString().toStdString() : "the module exports no tool module",
         "  while loading " + path);
    return;
  }
  // tool_classes() runs the module's own code, so whatever it throws is logged and the remaining
  // modules still load.
  try {
    register_classes(module->tool_classes());
  } catch (...) {
    fail(current_exception_message(), describe_current_exception());
    return;
  }
  loaders_.push_back(std::move(loader));
}

void PluginRegistry::register_module(const ToolModule& module) { register_classes(module.tool_classes()); }

// A class whose identity is already registered is skipped, also when it appears twice in one list,
// so the first registration wins. A null identity never counts as a duplicate.
void PluginRegistry::register_classes(ToolClassList classes) {
  std::stable_sort(classes.begin(), classes.end(),
                   [](const ToolClass& a, const ToolClass& b) { return a.declared_name < b.declared_name; });
  for (auto& cls : classes) {
    const bool known = std::any_of(_tools.begin(), _tools.end(), [&](const auto& t) {
      return t->identity != nullptr && t->identity == cls.identity;
    });
    if (known) continue;
    log_.debug("  + " + cls.NAME() + "  (" + cls.CATEGORY() + ")");
    _tools.push_back(std::make_unique<ToolClass>(std::move(cls)));
  }
}

std::vector<const ToolClass*> PluginRegistry::all_tools() const {
  std::vector<const ToolClass*> out;
  out.reserve(_tools.size());
  for (const auto& t : _tools) out.push_back(t.get());
  // Stable, so classes equal in both category and name keep their registration order.
  std::stable_sort(out.begin(), out.end(), [](const ToolClass* a, const ToolClass* b) {
    if (a->CATEGORY() != b->CATEGORY()) return a->CATEGORY() < b->CATEGORY();
    return a->NAME() < b->NAME();
  });
  return out;
}

std::vector<PluginRegistry::Category> PluginRegistry::by_category() const {
  std::vector<Category> out;
  for (const ToolClass* t : all_tools()) {
    auto it = std::find_if(out.begin(), out.end(), [&](const Category& c) { return c.first == t->CATEGORY(); });
    if (it == out.end()) {
      out.push_back({t->CATEGORY(), {}});
      // push_back may move the elements, so the iterator is taken afresh.
      it = out.end() - 1;
    }
    it->second.push_back(t);
  }
  // all_tools() is already in category order; keep the rule explicit.
  std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) { return a.first < b.first; });
  return out;
}

// Searches in registration order, not the sorted order of all_tools, which decides between classes
// whose names differ only in case.
const ToolClass* PluginRegistry::find(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<int>(name.size())).toLower();
  for (const auto& t : _tools) {
    if (QString::fromStdString(t->NAME()).toLower() == wanted) return t.get();
  }
  return nullptr;
}

const ToolClass* PluginRegistry::tool_for_file(const std::string& path) const {
  return corvalen::tool_for_file(all_tools(), path);
}

// OPENS is a blank-separated list of patterns, tested against the file name without its folders.
// With "*.hsx *.raw" both "DAY1.HSX" and "x.raw" match.
const ToolClass* tool_for_file(const std::vector<const ToolClass*>& tools, const std::string& path) {
  const QString name = QFileInfo(qs(path)).fileName();
  const ToolClass* fallback = nullptr;
  for (const ToolClass* cls : tools) {
    const QStringList patterns = qs(cls->attributes.OPENS).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& pattern : patterns) {
      if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
        // Remembered rather than returned, so a later tool with a specific pattern still goes
        // first.
        if (fallback == nullptr) fallback = cls;
        continue;
      }
      // The converted pattern is anchored at both ends: "*.hsx" does not match "day1.hsx.bak".
      const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                  QRegularExpression::CaseInsensitiveOption);
      if (re.match(name).hasMatch()) return cls;
    }
  }
  return fallback;
}

}  // namespace corvalen
