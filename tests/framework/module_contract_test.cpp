// What every tool module in build/tools/ owes the window and the runner: it
// loads and declares tools, each tool builds its form, runs on that form's
// defaults without an unexpected error, and sits in one of the sidebar's
// categories. Holds for any number of tools: adding one adds its checks.
#include <QWidget>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "plugin_registry.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

const std::string kToolsDir = std::string(CORVALEN_BUILD_DIR) + "/tools";

// The sidebar's groups. A new group is a decision, made here on purpose: a
// misspelt CATEGORY (or the base's "Utilities", left by forgetting it) would
// otherwise open a group of its own without anyone noticing.
const std::set<std::string> kCategories = {"File Analyzers", "MBES Calculators", "Misc. Calculators"};

TEST(ModuleContract, EveryModuleFileLoadsAndDeclaresTools) {
  const auto files = module_files_in_order(kToolsDir);
  ASSERT_FALSE(files.empty()) << "no module files under " << kToolsDir;
  std::size_t declared = 0;
  for (const auto& file : files) {
    PluginRegistry alone;
    alone._load_file(file);
    EXPECT_FALSE(alone.tools().empty()) << file << " did not load or declares no tool";
    declared += alone.tools().size();
  }
  // Discovery finds each of them once, whatever their number.
  PluginRegistry registry;
  registry.discover(kToolsDir);
  EXPECT_EQ(registry.all_tools().size(), declared);
}

TEST(ModuleContract, EveryToolBuildsItsFormRunsOnItsDefaultsAndNamesAKnownCategory) {
  PluginRegistry registry;
  registry.discover(kToolsDir);
  ASSERT_FALSE(registry.all_tools().empty());
  std::set<std::string> names;
  for (const ToolClass* cls : registry.all_tools()) {
    SCOPED_TRACE(cls->NAME());
    EXPECT_TRUE(names.insert(cls->NAME()).second) << "two tools share the name";
    EXPECT_TRUE(kCategories.count(cls->CATEGORY())) << "unknown category \"" << cls->CATEGORY() << "\"";
    EXPECT_FALSE(cls->DESCRIPTION().empty());

    testing::DialogRecorder recorder;
    QWidget panel;
    panel.resize(834, 700);
    std::unique_ptr<BaseTool> tool;
    ASSERT_NO_THROW(tool = cls->create(&panel, testing::theme()));
    ASSERT_TRUE(tool);
    EXPECT_FALSE(tool->vars().empty()) << "the form has no fields";
    EXPECT_TRUE(tool->widgets().count(BaseTool::OUTPUT_KEY)) << "the form has no report area";

    testing::press_action(*tool);
    // Either a report, or refusals a user can act on (a file analyzer
    // asks for its file); never an unexpected error.
    for (const auto& d : recorder.dialogs()) {
      EXPECT_TRUE(d.error) << d.title << ": " << d.message;
      EXPECT_NE(d.message.rfind("Unexpected error:", 0), 0u) << d.message;
    }
    EXPECT_TRUE(!tool->result_text().empty() || !recorder.dialogs().empty())
        << "the run showed neither a report nor a message";
  }
}

}  // namespace
}  // namespace corvalen
