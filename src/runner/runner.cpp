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
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/file_outcome.h"
#include "core/paths.h"
#include "file_analyzer_tool.h"
#include "widgets/report_document.h"
#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"

namespace corvalen {
namespace {

constexpr int kUsage = 64;

const char* kUsageText =
    "usage: corvalen-run --list\n"
    "       corvalen-run --help\n"
    "       corvalen-run [--screenshot FILE.png [--size WxH] [--about]] [\"<tool name>\" key=value ...]\n"
    "       corvalen-run [--summary csv|tsv|json | --pdf FILE.pdf] \"<file analyzer>\" filepath=FILE ... key=value ...\n"
    "Opens the tool, writes each value into the form field of that key (checkboxes take true/false),\n"
    "presses the tool's action button and prints the report.\n";

const char* kHelpText =
    "A file analyzer takes several files: filepath=a filepath=b ..., or the files as arguments of\n"
    "their own, so that a shell glob works: corvalen-run \"HSX File Analyzer\" day1/*.hsx. With more\n"
    "than one file each report is preceded by a line \"==> path <==\" and the exit code is the worst\n"
    "of the files' (0 fine, 1 a refused file, 2 an unexpected error). A file that fails does not\n"
    "stop the others; they are read two at a time, and reported in the order given.\n"
    "\n"
    "--summary csv|tsv|json prints one row per file instead of the reports: CSV as RFC 4180 asks,\n"
    "TSV without quoting (tabs and line breaks inside values become blanks), JSON an array of\n"
    "objects with numbers as numbers. The last column, error, holds the message of a file that\n"
    "failed (its row is still written).\n"
    "--pdf FILE writes the reports and pictures as an A4 PDF document instead of printing them.\n"
    "\n"
    "Exit codes: 0 success, 1 a value error (the message on standard error), 2 an unexpected\n"
    "error, 64 a usage mistake.\n";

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
  bool help = false;
  std::optional<SummaryFormat> summary;
  std::string pdf;
  std::string tool;
  std::vector<std::pair<std::string, std::string>> values;
};

std::optional<std::string> parse_args(int argc, char** argv, Options& o) {
  // Options may stand anywhere before a bare "--"; the first other word
  // names the tool, the rest are key=value pairs or files.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--list") {
      o.list = true;
    } else if (options && a == "--screenshot") {
      if (++i >= argc) return "--screenshot needs a file name";
      o.screenshot = argv[i];
    } else if (options && a == "--size") {
      if (++i >= argc) return "--size needs WxH";
      int w = 0, h = 0;
      if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return "--size takes WxH, e.g. 1100x700";
      o.width = w;
      o.height = h;
    } else if (options && a == "--about") {
      o.about = true;
    } else if (options && (a == "--help" || a == "-h")) {
      o.help = true;
    } else if (options && a == "--summary") {
      if (++i >= argc) return "--summary needs csv, tsv or json";
      const std::string f = argv[i];
      if (f == "csv") {
        o.summary = SummaryFormat::Csv;
      } else if (f == "tsv") {
        o.summary = SummaryFormat::Tsv;
      } else if (f == "json") {
        o.summary = SummaryFormat::Json;
      } else {
        return "--summary takes csv, tsv or json";
      }
    } else if (options && a == "--pdf") {
      if (++i >= argc) return "--pdf needs a file name";
      o.pdf = argv[i];
    } else if (options && a.rfind("--", 0) == 0) {
      return "unknown option " + a;
    } else if (o.tool.empty()) {
      o.tool = a;
    } else {
      const auto eq = a.find('=');
      if (eq == 0) return "expected key=value, got '" + a + "'";
      // A bare argument is one more file for a file analyzer (a shell glob).
      if (eq == std::string::npos) {
        o.values.emplace_back(std::string(), a);
      } else {
        o.values.emplace_back(a.substr(0, eq), a.substr(eq + 1));
      }
    }
  }
  if (o.help) return std::nullopt;
  if (o.list && (!o.tool.empty() || !o.screenshot.empty())) return "--list takes nothing else";
  if ((o.summary || !o.pdf.empty()) && (o.tool.empty() || !o.screenshot.empty())) {
    return "--summary and --pdf go with a file analyzer, not with --screenshot";
  }
  if (o.summary && !o.pdf.empty()) return "--summary and --pdf go one at a time";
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

// The worst exit code of dialogs: 1 for a value error, 2 for an unexpected one.
int code_of(bool error, const std::string& message) {
  if (!error) return 0;
  return message.rfind("Unexpected error:", 0) == 0 ? 2 : 1;
}

// Writes the form values (a file analyzer's file field takes several),
// presses the action button, prints the report (or the summary, or writes the
// document) and turns the dialogs into the exit code.
int drive(BaseTool& tool, const Options& o, RecordingDesktop& recorder) {
  auto* analyzer = dynamic_cast<FileAnalyzerTool*>(&tool);
  if ((o.summary || !o.pdf.empty()) && analyzer == nullptr) {
    return usage("--summary and --pdf go with a file analyzer; " + tool.name() + " is not one");
  }
  std::vector<std::string> files;
  std::map<std::string, int> times;
  for (const auto& [key, value] : o.values) {
    auto it = tool._vars.find(key);
    const bool file = analyzer != nullptr && (key.empty() || key == FileAnalyzerTool::FILE_KEY ||
                                              (it == tool._vars.end() && is_regular_file(key + "=" + value)));
    if (file) {
      files.push_back(key.empty() || key == FileAnalyzerTool::FILE_KEY ? value : key + "=" + value);
      continue;
    }
    if (key.empty()) return usage("expected key=value, got '" + value + "'");
    if (it == tool._vars.end()) {
      std::string keys;
      for (const auto& [k, h] : tool._vars) keys += " " + k;
      return usage("unknown key '" + key + "' for " + tool.name() + " (keys:" + keys + ")");
    }
    if (++times[key] > 1) return usage("'" + key + "' is given twice");
    if (!it->second->set_from_text(value)) return usage("'" + key + "' is a checkbox: use true or false");
  }
  if (!files.empty()) tool._vars.at(FileAnalyzerTool::FILE_KEY)->set(join_paths(files));
  const auto buttons = tool.action_buttons();
  if (buttons.empty()) return usage(tool.name() + " has no action button");
  buttons.front()->click();
  QApplication::processEvents();
  tool.wait_idle(progress_line);
  clear_progress_line();

  int code = 0;
  for (const auto& d : recorder.dialogs) code = std::max(code, code_of(d.error, d.message));
  const bool several = analyzer != nullptr && analyzer->outcomes().size() > 1;
  if (several) {
    for (const auto& out : analyzer->outcomes()) {
      if (out.error) code = std::max(code, out.unexpected ? 2 : 1);
    }
  }

  if (!o.pdf.empty()) {
    for (const auto& d : recorder.dialogs) std::fprintf(stderr, "%s\n", d.message.c_str());
    if (analyzer->outcomes().empty()) return code;
    std::string error;
    if (!write_pdf(o.pdf, analyzer->document(false), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return std::max(code, 1);
    }
    return code;
  }
  if (o.summary) {
    for (const auto& d : recorder.dialogs) std::fprintf(stderr, "%s\n", d.message.c_str());
    const auto& outcomes = analyzer->outcomes();
    if (!outcomes.empty()) {
      code = 0;
      for (const auto& out : outcomes) {
        if (out.error) code = std::max(code, out.unexpected ? 2 : 1);
      }
      std::fputs(summary_text(outcomes, analyzer->summary_columns(outcomes), *o.summary).c_str(), stdout);
    }
    std::fflush(stdout);
    return code;
  }
  if (several) {
    bool first = true;
    for (const auto& out : analyzer->outcomes()) {
      std::fprintf(stdout, "%s==> %s <==\n", first ? "" : "\n", out.path.c_str());
      if (!out.report.empty()) std::fprintf(stdout, "%s\n", out.report.c_str());
      std::fflush(stdout);
      if (out.error) std::fprintf(stderr, "==> %s <==\n%s\n", out.path.c_str(), out.error->c_str());
      first = false;
    }
    return code;
  }
  for (const auto& d : recorder.dialogs) std::fprintf(stderr, "%s\n", d.message.c_str());
  const std::string report = tool.result_text();
  if (code == 0 || !report.empty()) std::fprintf(stdout, "%s\n", report.c_str());
  std::fflush(stdout);
  return code;
}

// --help: the usage, and the summary columns of every file analyzer found.
int help(const PluginRegistry& registry) {
  std::fputs(kUsageText, stdout);
  std::fputs("\n", stdout);
  std::fputs(kHelpText, stdout);
  std::fputs("\nSummary columns:\n", stdout);
  for (const ToolClass* cls : registry.all_tools()) {
    QWidget panel;
    std::unique_ptr<BaseTool> tool;
    try {
      tool = cls->create(&panel, THEME);
    } catch (...) {
      continue;
    }
    if (const auto* analyzer = dynamic_cast<const FileAnalyzerTool*>(tool.get())) {
      std::fprintf(stdout, "  %s: %s\n", cls->NAME().c_str(), analyzer->summary_help().c_str());
    }
  }
  return 0;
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

  if (o.help) return help(registry);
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
