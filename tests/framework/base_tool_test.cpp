/*
 * Checks the tool base class through small tools built on it: how typed text becomes values, how
 * form rows and their value holders stay in step, what the header shows, and how the report and
 * dialogs behave. Each test builds a tool in a fixture, sets holders or clicks widgets, then reads
 * values, report text or recorded dialogs back. Run tests put a callable into the probe tool
 * before pressing its button, so the callable's result or exception passes through the base's own
 * run handling. The last test covers tools that leave out a required operation.
 */
#include "base_tool.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <stdexcept>

#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::label_texts;
using testing::ToolFixture;

// A tool whose run() does whatever the test sets up.
struct ProbeTool : BaseTool {
  static constexpr const char* NAME = "Probe Tool";
  static constexpr const char* CATEGORY = "Tests";
  static constexpr const char* DESCRIPTION = "A tool for testing the base.";
  using BaseTool::BaseTool;

  // Empty until a test assigns it, and run() then does nothing. It has to be set before press(),
  // since run() looks at it only when called.
  std::function<void(ProbeTool&)> on_run;

  // The defaults here are what the tests start from: "12.5" parses as a number, "Z" is
  // deliberately not among the options of its drop-down, and "none" has no options at all.
  void build_ui() override {
    add_input("depth", "Depth", "12.5", "m");
    add_input("count", "Count", "7");
    add_dropdown("unit", "Unit", {"Metres", "US Survey Feet"}, "");
    add_dropdown("odd", "Odd", {"A", "B"}, "Z");
    add_dropdown("none", "None", {});
    add_checkbox("flag", "Flag", false);
    add_file_picker("filepath", "File");
    add_radio_group("mode", {{"Fast", "fast"}, {"Slow", "slow"}}, "fast", ui::Pad::ltrb(32, 2, 0, 2));
    add_run_button();
    add_output_area();
  }
  void run() override {
    if (on_run) on_run(*this);
  }
};

// Has neither a description nor a report area, so it shows what the base does when either is
// absent.
struct PlainTool : BaseTool {
  static constexpr const char* NAME = "Plain";
  using BaseTool::BaseTool;
  void build_ui() override { add_input("x", "X"); }
};

// Declares no attributes, so whatever the tests read from it comes from the base.
struct SilentTool : BaseTool {
  using BaseTool::BaseTool;
  void build_ui() override {}
};

TEST(BaseToolValues, GetTrimsAndParses) {
  ToolFixture<ProbeTool> f;
  f.set({{"depth", "  12.5 \t"}, {"count", "+7"}});
  EXPECT_EQ(f.tool->get("depth"), "12.5");
  EXPECT_EQ(f.tool->get_float("depth"), 12.5);
  EXPECT_EQ(f.tool->get_int("count"), 7);
  // Exponent notation counts as a number: "1e3" gives 1000.
  f.set({{"depth", "1e3"}});
  EXPECT_EQ(f.tool->get_float("depth"), 1000.0);
  // "nan" is accepted too. It needs isnan, because NaN compares unequal even to itself.
  f.set({{"depth", "nan"}});
  EXPECT_TRUE(std::isnan(f.tool->get_float("depth")));
}

TEST(BaseToolValues, BadNumbersGiveTheMessages) {
  ToolFixture<ProbeTool> f;
  struct Case {
    std::string key;
    std::string text;
    bool integer;
    std::string message;
  };
  // The messages name the row's label, not its key, and quote the text after trimming: three
  // spaces are reported as ''. "12.0" is refused as an integer although its value is whole.
  const Case cases[] = {
      {"depth", "1,5", false, "'1,5' is not a valid number for Depth"},
      {"depth", "   ", false, "'' is not a valid number for Depth"},
      {"count", "12.0", true, "'12.0' is not a valid integer for Count"},
      {"count", "", true, "'' is not a valid integer for Count"},
  };
  for (const auto& c : cases) {
    f.set({{c.key, c.text}});
    try {
      if (c.integer) {
        f.tool->get_int(c.key);
      } else {
        f.tool->get_float(c.key);
      }
      // Reached only when the getter returned instead of throwing. ADD_FAILURE does not leave the
      // function, so the remaining cases still run.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const ValueError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(BaseToolForm, DropdownDefaults) {
  ToolFixture<ProbeTool> f;
  EXPECT_EQ(f.tool->get("unit"), "Metres");  // empty default: first option
  EXPECT_EQ(f.tool->get("odd"), "Z");        // a default not among the options is still shown
  EXPECT_EQ(f.tool->get("none"), "");
  auto* odd = qobject_cast<QComboBox*>(f.tool->widgets().at("odd"));
  ASSERT_NE(odd, nullptr);
  // An unknown default selects no entry, hence index -1, and is displayed through the placeholder
  // text instead. get() still returns it.
  EXPECT_EQ(odd->currentIndex(), -1);
  EXPECT_EQ(odd->placeholderText(), "Z");
}

TEST(BaseToolForm, HoldersAreBoundBothWays) {
  ToolFixture<ProbeTool> f;
  auto* entry = qobject_cast<QLineEdit*>(f.tool->widgets().at("depth"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), "12.5");
  // From holder to widget first; the typed keys below test the opposite direction.
  f.tool->vars().at("depth")->set("40");
  EXPECT_EQ(entry->text(), "40");
  // The entry holds "40" at this point, so without clearing it the typed digits would be mixed
  // with the old text.
  entry->clear();
  QTest::keyClicks(entry, "33.5");
  EXPECT_EQ(f.tool->get("depth"), "33.5");

  auto* combo = qobject_cast<QComboBox*>(f.tool->widgets().at("unit"));
  f.tool->vars().at("unit")->set("US Survey Feet");
  EXPECT_EQ(combo->currentText(), "US Survey Feet");

  auto* box = qobject_cast<QCheckBox*>(f.tool->widgets().at("flag"));
  EXPECT_FALSE(f.tool->get_bool("flag"));
  box->click();
  EXPECT_TRUE(f.tool->get_bool("flag"));
  f.tool->vars().at("flag")->set_bool(false);
  EXPECT_FALSE(box->isChecked());

  auto radios = f.panel->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_TRUE(radios[0]->isChecked());
  radios[1]->click();
  EXPECT_EQ(f.tool->get("mode"), "slow");
  EXPECT_FALSE(radios[0]->isChecked());
  radios[1]->click();  // clicking the chosen one keeps it chosen
  EXPECT_TRUE(radios[1]->isChecked());
  // A value that belongs to no button leaves the whole group unchecked, rather than keeping the
  // last choice.
  f.tool->vars().at("mode")->set("neither");
  EXPECT_FALSE(radios[0]->isChecked());
  EXPECT_FALSE(radios[1]->isChecked());
}

TEST(BaseToolForm, SubscribersSeeEveryWrite) {
  ToolFixture<ProbeTool> f;
  int writes = 0;
  f.tool->vars().at("unit")->subscribe([&] { ++writes; });
  f.tool->vars().at("unit")->set("Metres");
  // The holder already has this value, yet the write is still announced. The count of 2 also shows
  // that subscribing makes no call by itself.
  f.tool->vars().at("unit")->set("Metres");
  EXPECT_EQ(writes, 2);
}

TEST(BaseToolForm, ASecondRowWithTheSameKeyReplacesTheFirst) {
  ToolFixture<ProbeTool> f;
  // Added after build_ui() has already made a "depth" row holding "12.5"; lookups by that key now
  // reach the newer row.
  f.tool->add_input("depth", "Depth again", "99");
  EXPECT_EQ(f.tool->get("depth"), "99");
}

TEST(BaseToolForm, FilePickerTakesThePickAndKeepsTextOnCancel) {
  ToolFixture<ProbeTool> f;
  QPushButton* browse = nullptr;
  for (auto* b : f.panel->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8("Browse\u2026")) browse = b;
  }
  ASSERT_NE(browse, nullptr);
  // Holds one pick, so the first click receives it and the second finds the queue empty.
  f.recorder.desktop().queued_picks = {"/data/line 1.hsx"};
  browse->click();
  EXPECT_EQ(f.tool->get("filepath"), "/data/line 1.hsx");
  browse->click();  // nothing queued: the user cancels
  EXPECT_EQ(f.tool->get("filepath"), "/data/line 1.hsx");
}

TEST(BaseToolHeader, ShowsNameDescriptionAndRule) {
  ToolFixture<ProbeTool> f;
  const auto texts = label_texts(*f.panel);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Probe Tool");
  EXPECT_EQ(texts[1], "A tool for testing the base.");

  ToolFixture<PlainTool> plain;
  const auto plain_texts = label_texts(*plain.panel);
  EXPECT_EQ(plain_texts.front(), "Plain");
  // An empty label would mean that a missing description still took up a row in the header.
  EXPECT_EQ(std::count(plain_texts.begin(), plain_texts.end(), std::string()), 0);
  EXPECT_EQ(plain_texts.size(), 2u);  // the name and the row label: no description label
}

TEST(BaseToolHeader, DefaultsOfTheBase) {
  ToolFixture<SilentTool> f;
  EXPECT_EQ(f.tool->name(), "Unnamed Tool");
  EXPECT_EQ(f.tool->attributes().CATEGORY, "Utilities");
  EXPECT_EQ(f.tool->attributes().VERSION, "1.0");
}

TEST(BaseToolReport, SetAppendClear) {
  ToolFixture<ProbeTool> f;
  f.tool->set_result("a");
  f.tool->append_result("b");
  // append_result ends its text with a newline while set_result adds none, so "a" followed by "b"
  // reads "ab\n".
  EXPECT_EQ(f.report(), "ab\n");
  f.tool->set_result("line 1\nline 2");
  EXPECT_EQ(f.report(), "line 1\nline 2");
  f.tool->clear_result();
  EXPECT_EQ(f.report(), "");

  ToolFixture<PlainTool> no_area;
  no_area.tool->set_result("ignored");  // no report area: nothing happens
  no_area.tool->append_result("ignored");
  EXPECT_EQ(no_area.report(), "");
}

TEST(BaseToolSafeRun, ValueErrorShowsDialogAndKeepsReport) {
  ToolFixture<ProbeTool> f;
  f.tool->set_result("previous");
  f.tool->on_run = [](ProbeTool& t) {
    // Succeeds with the default "12.5", so the dialog can only come from the throw that follows.
    t.get_float("depth");
    throw ValueError("Depth must be between 0.1 and 1.1e+04 Metres.");
  };
  f.press();
  EXPECT_EQ(f.report(), "previous");
  const auto d = f.recorder.only();
  EXPECT_TRUE(d.error);
  EXPECT_EQ(d.title, "Probe Tool \u2013 Error");
  EXPECT_EQ(d.message, "Depth must be between 0.1 and 1.1e+04 Metres.");
}

TEST(BaseToolSafeRun, OtherFailuresAreUnexpected) {
  ToolFixture<ProbeTool> f;
  // Asking for an unknown key is not treated as a value error: the dialog carries the "Unexpected
  // error:" prefix, with the quoted key as its text.
  f.tool->on_run = [](ProbeTool& t) { t.get("no_such_key"); };
  f.press();
  f.tool->on_run = [](ProbeTool&) { throw std::runtime_error("disk on fire"); };
  f.press();
  // Both presses are recorded in order, and the second works normally after the first one failed.
  ASSERT_EQ(f.dialogs().size(), 2u);
  EXPECT_EQ(f.dialogs()[0].message, "Unexpected error:\n'no_such_key'");
  EXPECT_EQ(f.dialogs()[1].message, "Unexpected error:\ndisk on fire");
}

TEST(BaseToolSafeRun, InfoDialogIsTitledWithTheName) {
  ToolFixture<ProbeTool> f;
  f.tool->on_run = [](ProbeTool& t) { t.show_info("Nothing to do."); };
  f.press();
  const auto d = f.recorder.only();
  EXPECT_FALSE(d.error);
  EXPECT_EQ(d.title, "Probe Tool");
}

struct NoBuild : BaseTool {
  static constexpr const char* NAME = "No Build";
  using BaseTool::BaseTool;
};
struct NoRun : BaseTool {
  static constexpr const char* NAME = "No Run";
  using BaseTool::BaseTool;
  void build_ui() override { add_run_button(); }
};

TEST(BaseToolAbstract, MissingOperationsFail) {
  QWidget panel;
  try {
    // Called directly rather than through the fixture, so that the exception raised while building
    // can be caught here. The ValueError clause comes first to single out that kind as a failure.
    BaseTool::create<NoBuild>(&panel, testing::theme());
    ADD_FAILURE() << "built without build_ui";
  } catch (const ValueError&) {
    ADD_FAILURE() << "must not be a value error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "No Build: build_ui() not implemented");
  }
  // A missing run() does not prevent building; it shows up only on the press, as a dialog instead
  // of an exception reaching the test.
  ToolFixture<NoRun> f;
  f.press();
  EXPECT_EQ(f.recorder.only().message, "Unexpected error:\nNo Run: run() not implemented");
}

}  // namespace
}  // namespace corvalen
