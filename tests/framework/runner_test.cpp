// The headless runner over fixture modules, run as a separate process.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::run_runner;

testing::RunResult run(const std::vector<std::string>& args) { return run_runner(args, FIXTURE_RUNNER); }

TEST(Runner, ListsToolsInOrder) {
  const auto r = run({"--list"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Demo Tools\tBroken Build\nDemo Tools\tForm Demo\nDemo Tools\tNo Build\nDemo Tools\tNo Run\n");
  EXPECT_NE(r.err.find("INFO  plugin_registry: Registry: 4 tool(s) loaded"), std::string::npos);
}

TEST(Runner, DrivesAToolAndPrintsItsReport) {
  const auto r = run({"form demo", "depth=3.25", "count=12345", "flag=false", "mode=slow", "unit=US Survey Feet"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "========================================\n  FORM DEMO\n========================================\n"
            "  Depth :      3.250  US Survey Feet\n  Count :     12,345\n  Flag  : no\n  Mode  : slow\n  File  : \n");
}

TEST(Runner, DialogsBecomeExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err_has;
  };
  const Case cases[] = {
      {{"Form Demo", "depth=-1"}, 1, "Depth must not be negative.\n"},
      {{"Form Demo", "depth=abc"}, 1, "'abc' is not a valid number for Water Depth\n"},
      {{"Form Demo", "filepath=boom"}, 2, "Unexpected error:\nboom\n"},
      {{"Form Demo", "count=0"}, 0, "Nothing to count.\n"},
      {{"No Run"}, 2, "Unexpected error:\nNo Run: run() not implemented\n"},
      {{"Broken Build"}, 2, "Error loading tool:\nform exploded\n"},
      {{"Form Demo", "nokey=1"}, 64, "unknown key 'nokey'"},
      {{"Form Demo", "flag=maybe"}, 64, "checkbox"},
      {{"No Such Tool"}, 64, "no tool named"},
      {{"Form Demo", "novalue"}, 64, "expected key=value"},
      {{}, 64, "usage:"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
  }
}

TEST(Runner, ScreenshotsTheWindow) {
  QTemporaryDir dir;
  const std::string tool_png = dir.path().toStdString() + "/tool.png";
  const auto r = run({"--screenshot", tool_png, "Form Demo", "depth=2"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("2.000"), std::string::npos);
  const QImage shot(QString::fromStdString(tool_png));
  EXPECT_EQ(shot.size(), QSize(1100, 700));
  // The sidebar's dark background at its left edge, the content's light one at the right.
  EXPECT_EQ(shot.pixelColor(2, 650), QColor("#1e2533"));

  const std::string about_png = dir.path().toStdString() + "/about.png";
  const auto a = run({"--screenshot", about_png, "--size", "900x1200", "--about"});
  EXPECT_EQ(a.exit_code, 0) << a.err;
  EXPECT_EQ(QImage(QString::fromStdString(about_png)).size(), QSize(900, 1200));
}

}  // namespace
}  // namespace corvalen
