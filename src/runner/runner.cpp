#include "runner/runner.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

namespace corvalen {
namespace {

constexpr int kUsage = 64;

const char* kUsageText =
    "usage: corvalen-run --list\n"
    "       corvalen-run [--screenshot FILE.png [--size WxH] [--about]] [\"<tool name>\" key=value ...]\n"
    "Opens the tool, writes each value into the form field of that key (checkboxes take true/false),\n"
    "presses the tool's action button and prints the report.\n";

int usage(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "corvalen-run: %s\n", message.c_str());
  std::fputs(kUsageText, stderr);
  return kUsage;
}

struct Options {
  bool list = false;
  std::string screenshot;
  int width = 1100;
  int height = 700;
  bool about = false;
  std::string tool;
  std::vector<std::pair<std::string, std::string>> values;
};

std::optional<std::string> parse_args(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      o.list = true;
    } else if (a == "--screenshot") {
      if (++i >= argc) return "--screenshot needs a file name";
      o.screenshot = argv[i];
    } else if (a == "--size") {
      if (++i >= argc) return "--size needs WxH";
      int w = 0, h = 0;
      if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return "--size takes WxH, e.g. 1100x700";
      o.width = w;
      o.height = h;
    } else if (a == "--about") {
      o.about = true;
    } else if (a.rfind("--", 0) == 0) {
      return "unknown option " + a;
    } else {
      break;
    }
  }
  if (i < argc) o.tool = argv[i++];
  for (; i < argc; ++i) {
    const std::string kv = argv[i];
    const auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) return "expected key=value, got '" + kv + "'";
    o.values.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
  }
  if (o.list && (!o.tool.empty() || !o.screenshot.empty())) return "--list takes nothing else";
  if (!o.list && o.tool.empty() && o.screenshot.empty()) return "name a tool, or use --list or --screenshot";
  if ((o.about || o.width != 1100 || o.height != 700) && o.screenshot.empty()) return "--size and --about go with --screenshot";
  if (o.about && !o.tool.empty()) return "--about shows the About page, not a tool";
  return std::nullopt;
}

// Progress of a long run on standard error, one line rewritten in place, but
// only when a person watches it: never into a file or a pipe.
bool progress_shown = false;

void progress_line(const JobControl& job) {
  static const bool terminal = isatty(fileno(stderr)) != 0;
  if (!terminal || job.total() == 0) return;
  std::fprintf(stderr, "\r%s: %3.0f %%", "Reading", job.fraction() * 100.0);
  std::fflush(stderr);
  progress_shown = true;
}

void clear_progress_line() {
  if (!progress_shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown = false;
}

// Writes the form values, presses the action button, prints the report and
// turns the dialogs into the exit code.
int drive(BaseTool& tool, const Options& o, RecordingDesktop& recorder) {
  for (const auto& [key, value] : o.values) {
    auto it = tool._vars.find(key);
    if (it == tool._vars.end()) {
      std::string keys;
      for (const auto& [k, h] : tool._vars) keys += " " + k;
      return usage("unknown key '" + key + "' for " + tool.name() + " (keys:" + keys + ")");
    }
    if (!it->second->set_from_text(value)) return usage("'" + key + "' is a checkbox: use true or false");
  }
  const auto buttons = tool.action_buttons();
  if (buttons.empty()) return usage(tool.name() + " has no action button");
  buttons.front()->click();
  QApplication::processEvents();
  tool.wait_idle(progress_line);
  clear_progress_line();

  int code = 0;
  for (const auto& d : recorder.dialogs) {
    std::fprintf(stderr, "%s\n", d.message.c_str());
    if (d.error) code = std::max(code, d.message.rfind("Unexpected error:", 0) == 0 ? 2 : 1);
  }
  const std::string report = tool.result_text();
  if (code == 0 || !report.empty()) std::fprintf(stdout, "%s\n", report.c_str());
  std::fflush(stdout);
  return code;
}

}  // namespace

int run_headless(int argc, char** argv) {
  Options o;
  if (auto problem = parse_args(argc, argv, o)) return usage(*problem);

  prepare_headless_environment();
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  configure_logging();
  install_font_substitutions();
  auto* recorder = new RecordingDesktop;
  set_desktop(std::unique_ptr<Desktop>(recorder));

  const std::string base = base_directory();
  PluginRegistry registry;
  registry.discover(base + "/tools");

  if (o.list) {
    for (const ToolClass* cls : registry.all_tools()) {
      std::fprintf(stdout, "%s\t%s\n", cls->CATEGORY().c_str(), cls->NAME().c_str());
    }
    return 0;
  }

  const ToolClass* cls = nullptr;
  if (!o.tool.empty()) {
    cls = registry.find(o.tool);
    if (cls == nullptr) return usage("no tool named '" + o.tool + "' (see --list)");
  }

  if (o.screenshot.empty()) {
    QWidget panel;
    panel.resize(o.width - AppShell::SIDEBAR_W, o.height);
    std::unique_ptr<BaseTool> tool;
    try {
      tool = cls->create(&panel, THEME);
    } catch (...) {
      std::fprintf(stderr, "Error loading tool:\n%s\n", current_exception_message().c_str());
      return 2;
    }
    return drive(*tool, o, *recorder);
  }

  AppShell shell(registry, base);
  shell.resize(o.width, o.height);
  shell.show();
  QApplication::processEvents();
  int code = 0;
  if (o.about) {
    shell._show_about();
  } else if (cls != nullptr) {
    shell.open_tool_row(cls->NAME());
    QApplication::processEvents();
    if (shell.active_tool() == nullptr || shell.active_tool()->name() != cls->NAME()) {
      std::fprintf(stderr, "Error loading tool: %s\n", cls->NAME().c_str());
      code = 2;
    } else {
      code = drive(*shell.active_tool(), o, *recorder);
      if (code == kUsage) return code;
    }
  }
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QPixmap shot = shell.grab();
  if (!shot.save(QString::fromStdString(o.screenshot), "PNG")) {
    std::fprintf(stderr, "corvalen-run: could not write %s\n", o.screenshot.c_str());
    return 1;
  }
  return code;
}

}  // namespace corvalen
