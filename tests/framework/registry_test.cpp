/*
 * Runs PluginRegistry over fixture directory trees and checks which tools come out, in what order,
 * and what is logged on the way. A capture object takes over the log sink before discovery starts,
 * and the tests then compare names, categories and log lines with fixed expectations. One group
 * shares a tree of good, failing and skipped modules, discovered anew for each test. The others
 * use missing, empty or temporary directories to check path handling and file order by themselves.
 */
#include "plugin_registry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"

namespace corvalen {
namespace {

// Captures log records (debug included) for the life of the object.
struct LogCapture {
  std::vector<std::string> records;
  // Initialised before the constructor body runs, so it holds the threshold from before the switch
  // to Debug, and the destructor can put that back.
  LogLevel before = log_threshold();
  LogCapture() {
    set_log_threshold(LogLevel::Debug);
    // The sink keeps a pointer to this object, so the object must stay where it is; the destructor
    // removes the sink before records is destroyed.
    set_log_sink([this](LogLevel, const std::string& r) { records.push_back(r); });
  }
  ~LogCapture() {
    set_log_sink({});
    set_log_threshold(before);
  }
  bool has_prefix(const std::string& prefix) const {
    for (const auto& r : records) {
      // rfind with position 0 can match only at the start, which makes this a plain prefix test.
      if (r.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

std::vector<std::string> names(const std::vector<const ToolClass*>& classes) {
  std::vector<std::string> out;
  for (const auto* c : classes) out.push_back(c->NAME());
  return out;
}

class RegistryTree : public ::testing::Test {
 protected:
  void SetUp() override { registry.discover(FIXTURE_REGISTRY_TREE); }
  // Declared before the registry, so the sink is in place before discovery and outlasts the
  // registry.
  LogCapture log;
  PluginRegistry registry;
};

TEST_F(RegistryTree, LoadsInPathOrderAndDeclaredNameOrder) {
  std::vector<std::string> registered;
  // Two tools share the NAME "Twin", so the declared name is joined on to tell them apart.
  for (const auto& t : registry.tools()) registered.push_back(t->declared_name + ":" + t->NAME());
  // _private/inside, a/same, b/same, (broken), empty, pair (declared names sorted), (refuses)
  EXPECT_EQ(registered, (std::vector<std::string>{
                            "NamedTool:Inside Private Folder",
                            "NamedTool:Same File A",
                            "NamedTool:Same File B",
                            "AlphaTool:Beam Footprint Size",
                            "LowerTool:alpha lower",
                            "TwinOneTool:Twin",
                            "TwinTwoTool:Twin",
                            "ZetaTool:Beamwidth After Frequency Change",
                        }));
}

TEST_F(RegistryTree, LogsEachFailureAndTheCount) {
  EXPECT_TRUE(log.has_prefix("ERROR  plugin_registry: Could not load broken.so: "));
  EXPECT_TRUE(log.has_prefix("ERROR  plugin_registry: Could not load plain.so: "));  // exports no module
  EXPECT_TRUE(log.has_prefix("ERROR  plugin_registry: Could not load refuses.so: module refuses to list its tools\n"
                             "std::runtime_error: module refuses to list its tools"));
  EXPECT_TRUE(log.has_prefix("DEBUG  plugin_registry:   + Beam Footprint Size  (MBES Calculators)"));
  // The count comes last and leaves out the failed modules: 8 is the number of entries in the
  // registration order above.
  EXPECT_EQ(log.records.back(), "INFO  plugin_registry: Registry: 8 tool(s) loaded");
  for (const auto& r : log.records) {
    EXPECT_EQ(r.find("readme.txt"), std::string::npos) << "only library files are modules";
    EXPECT_EQ(r.find("Hidden"), std::string::npos) << "underscored files are never loaded";
  }
}

TEST_F(RegistryTree, SortsByCategoryThenNameByCodePoints) {
  // By code point, capitals come before small letters: "alpha lower" follows "Beamwidth After
  // Frequency Change" because 'B' is 0x42 and 'a' is 0x61.
  EXPECT_EQ(names(registry.all_tools()),
            (std::vector<std::string>{"Twin", "Twin", "Inside Private Folder", "Same File A", "Same File B",
                                      "Beam Footprint Size", "Beamwidth After Frequency Change", "alpha lower"}));
  const auto all = registry.all_tools();
  EXPECT_EQ(all[0]->attributes.VERSION, "1.1");  // equal CATEGORY and NAME keep registration order
  EXPECT_EQ(all[1]->attributes.VERSION, "2.0");
  std::vector<std::string> categories;
  for (const auto& [category, classes] : registry.by_category()) categories.push_back(category);
  EXPECT_EQ(categories, (std::vector<std::string>{"File Analyzers", "Fixtures", "MBES Calculators"}));
}

TEST_F(RegistryTree, FindIgnoresCaseAndReturnsTheFirstRegistered) {
  ASSERT_NE(registry.find("beam FOOTPRINT size"), nullptr);
  EXPECT_EQ(registry.find("beam FOOTPRINT size")->declared_name, "AlphaTool");
  EXPECT_EQ(registry.find("twin")->attributes.VERSION, "1.1");
  EXPECT_EQ(registry.find("No Such Tool"), nullptr);
}

TEST_F(RegistryTree, ToolsConstructFromTheirModules) {
  QWidget panel;
  auto tool = registry.find("Same File B")->create(&panel, Theme{});
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->name(), "Same File B");
  EXPECT_EQ(tool->attributes().CATEGORY, "Fixtures");
}

TEST(Registry, MissingAndEmptyDirectories) {
  {
    LogCapture log;
    PluginRegistry registry;
    registry.discover("/nonexistent/tools");
    // Comparing the whole list also shows that no count line follows the warning.
    EXPECT_EQ(log.records, (std::vector<std::string>{"WARNING  plugin_registry: Tools directory not found: /nonexistent/tools"}));
    EXPECT_TRUE(registry.by_category().empty());
  }
  {
    LogCapture log;
    PluginRegistry registry;
    registry.discover(FIXTURE_EMPTY_TREE);
    EXPECT_EQ(log.records, (std::vector<std::string>{"INFO  plugin_registry: Registry: 0 tool(s) loaded"}));
  }
}

TEST(Registry, RelativePathsAreMadeAbsolute) {
  LogCapture log;
  PluginRegistry registry;
  QTemporaryDir dir;
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path().toStdString());
  registry.discover();  // "tools" under the working directory, which has none
  // The working directory belongs to the whole process. It is put back before the ASSERT, which
  // could leave the function early and strand later tests in a removed folder.
  std::filesystem::current_path(cwd);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0], "WARNING  plugin_registry: Tools directory not found: " +
                                std::filesystem::canonical(dir.path().toStdString()).string() + "/tools");
}

TEST(Registry, ModuleFileOrderIsByComponent) {
  QTemporaryDir dir;
  const std::filesystem::path root(dir.path().toStdString());
  // "_x.so" stays in the expected order while "note.txt" drops out: this listing filters by file
  // type, not by the leading underscore.
  for (const char* f : {"b.so", "a/z.so", "a.so", "B.so", "a/b/c.so", "_x.so", "ab.so", "note.txt"}) {
    const auto p = root / f;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  std::vector<std::string> order;
  for (const auto& p : module_files_in_order(root.string())) {
    order.push_back(std::filesystem::path(p).lexically_relative(root).string());
  }
  // Directories and files interleave by name, component by component: the
  // folder "a" sorts before the file "a.so" as a prefix sorts before a longer text.
  EXPECT_EQ(order, (std::vector<std::string>{"B.so", "_x.so", "a/b/c.so", "a/z.so", "a.so", "ab.so", "b.so"}));
}

}  // namespace
}  // namespace corvalen
