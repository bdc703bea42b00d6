/*
 * Runs one tool from the command line and turns what it shows into text and an exit status.
 * parse_args fills an Options, run_headless sets up Qt, the recording desktop and the registry and
 * picks the tool, and drive fills the form, presses the button and prints. Dialogs are recorded
 * instead of shown and become messages and exit codes. Report text goes through write_out, which
 * remembers the first failed write in out_errno; finish_output must therefore have the last word
 * on the status.
 */
#include "runner/runner.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#include <io.h>
// The Windows runtime has these two under names with an underscore; progress_line uses the plain
// ones.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop.h"
#include "core/file_outcome.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/text.h"
#include "core/paths.h"
#include "file_analyzer_tool.h"
#include "widgets/report_document.h"
#include "plugin_registry.h"
#include "shell/app_shell.h"
#include "shell/startup.h"
#include "runner/tool_help.h"

namespace corvalen {
namespace {

// Lies apart from the run's own codes 0 to 2, so run_headless can recognise a usage mistake that
// drive returned.
constexpr int kUsage = 64;

// The short form, printed on standard error after a usage mistake; --help prints the longer text
// below.
const char* kUsageText =
    "usage: corvalen-run --list\n"
    "       corvalen-run --help [TOOL]\n"
    "       corvalen-run [-v] TOOL [KEY=VALUE ...]\n"
    "       corvalen-run [-v] [--summary csv|tsv|json | --pdf FILE.pdf] ANALYZER [KEY=VALUE ...] [FILE ...]\n"
    "       corvalen-run [-v] --track FILE.gpkg|.kml|.geojson \"HSX File Analyzer\" [FILE ...]\n"
    "       corvalen-run [-v] --grid FILE.tif|FILE.asc \"ASCII XYZ Viewer\" [cell=SIZE] [crs=EPSG:CODE] [FILE ...]\n"
    "       corvalen-run --screenshot FILE.png [--size WxH] [--about | TOOL [KEY=VALUE ...]]\n";

// --help, laid out as help2man reads it: the man page is made from it.
const char* kHelpText =
    "Usage: corvalen-run [OPTION ...] TOOL [KEY=VALUE ...] [FILE ...]\n"
    "  or:  corvalen-run --list\n"
    "  or:  corvalen-run --help [TOOL]\n"
    "Drive a Corvalen Tools tool as a user would, without a window: open the tool\n"
    "named TOOL, write each VALUE into the form field of KEY (checkboxes take true\n"
    "or false), press the tool's action button and print the report on standard\n"
    "output. The text of an error dialog goes to standard error.\n"
    "\n"
    "Options:\n"
    "      --list             print every tool, one a line: its category, a tab and\n"
    "                         its name\n"
    "  -h, --help [TOOL]      print this help; with TOOL (before or after it), the\n"
    "                         tool's keys with their labels, defaults, units and\n"
    "                         choices\n"
    "      --version          print the version\n"
    "  -v, --verbose          also log the runner's steps (INFO lines) on standard\n"
    "                         error\n"
    "      --summary FORMAT   (file analyzers) print one row per file instead of the\n"
    "                         reports: csv, tsv or json\n"
    "      --pdf FILE.pdf     (file analyzers) write the reports and pictures as an\n"
    "                         A4 PDF document instead of printing them\n"
    "      --track FILE       (HSX File Analyzer) write the survey track of every\n"
    "                         file as GeoPackage (.gpkg, in the files' own grid),\n"
    "                         KML (.kml) or GeoJSON (.geojson), both in WGS 84,\n"
    "                         and print what was written instead of the reports\n"
    "      --grid FILE.tif    (ASCII XYZ Viewer) also write the depth map's grid (every\n"
    "                         file's points binned together) as GeoTIFF, or as ESRI\n"
    "                         ASCII grid when FILE ends in .asc: mean depth per\n"
    "                         cell, nodata where no point fell; cell=SIZE sets the\n"
    "                         cell in the file's units (auto by default: about the\n"
    "                         points' median spacing), crs=EPSG:CODE the coordinate\n"
    "                         reference system (none by default), count_band=true\n"
    "                         adds the points per cell to a GeoTIFF\n"
    "      --screenshot FILE.png  draw the main window with the tool open (after the\n"
    "                         run, when values are given), or the welcome page when\n"
    "                         no tool is named; it goes with none of --summary,\n"
    "                         --pdf and --track\n"
    "      --size WxH         the window's size for --screenshot (1100x700)\n"
    "      --about            draw the About page for --screenshot (no TOOL)\n"
    "\n"
    "Names and choices:\n"
    "Tool names and drop-down or radio choices match ignoring letter case and the\n"
    "dash kind (\"patch test - yaw line spacing\" finds the tool whose name has an\n"
    "en dash), or by the start of the name when only one starts so; a name that\n"
    "fits several is an error that lists them.\n"
    "\n"
    "Several files:\n"
    "A file analyzer takes several files: filepath=a filepath=b ..., or the files as\n"
    "arguments of their own, so that a shell glob works: corvalen-run \"HSX File\n"
    "Analyzer\" day1/*.hsx. With more than one file each report is preceded by a\n"
    "line \"==> path <==\" and the exit status is the worst of the files' (0 fine, 1\n"
    "a refused file, 2 an unexpected error). A file that fails does not stop the\n"
    "others; they are read two at a time, and reported in the order given.\n"
    "\n"
    "A file named in place of TOOL opens in the tool that takes it when dropped on\n"
    "the window (by its name: *.hsx in the HSX File Analyzer), with the files after\n"
    "it: corvalen-run day1/*.hsx runs corvalen-run \"HSX File Analyzer\" day1/*.hsx.\n"
    "A word that names a tool is taken as the tool.\n"
    "\n"
    "--summary csv prints CSV as RFC 4180 asks, tsv TSV without quoting (tabs and\n"
    "line breaks inside values become blanks), json an array of objects with\n"
    "numbers as numbers. The last column, error, holds the message of a file that\n"
    "failed (its row is still written). Reports and tables are written whole,\n"
    "whatever bytes they hold.\n"
    "\n"
    "--track writes one line per file and device (its positions, split at gaps)\n"
    "and the FIX events as points named by their numbers, with their times in\n"
    "ISO 8601 UTC. The grid comes from the file's header (PRO TME, ELL, DTM and\n"
    "the INI geodesy keys); a file whose projection is not understood goes into a\n"
    "GeoPackage in grid coordinates without a CRS, and is refused for KML and\n"
    "GeoJSON. A failed write keeps any old file.\n"
    "\n"
    "Exit status:\n"
    "  0   the report was printed\n"
    "  1   the tool showed an error dialog (bad input), or a file was refused\n"
    "  2   an unexpected error, a tool that could not be opened, or standard output\n"
    "      could not be written\n"
    "  64  a usage mistake: an unknown option, tool, key or choice\n";

// After the summary columns: help2man makes sections of these.
const char* kHelpTail =
    "Environment:\n"
    "  CORVALEN_LOG=info      log the runner's steps, as --verbose does (also debug;\n"
    "                         warning, the default, logs only problems)\n"
    "\n"
    "Examples:\n"
    "  corvalen-run --list\n"
    "  corvalen-run --help \"Beam Footprint Size\"\n"
    "  corvalen-run \"Beam Footprint Size\" altitude=50 out_unit=\"us survey feet\"\n"
    "  corvalen-run --summary csv \"HSX File Analyzer\" day1/*.hsx > day1.csv\n"
    "  corvalen-run --pdf day1.pdf \"HSX File Analyzer\" day1/*.hsx\n"
    "  corvalen-run --track day1.gpkg \"HSX File Analyzer\" day1/*.hsx\n"
    "  corvalen-run --grid block7.tif \"ASCII XYZ Viewer\" cell=2 crs=EPSG:32631 block7/*.xyz\n"
    "  corvalen-run --screenshot shot.png --size 1100x1400 \"Swath Width\"\n";

// Returns the exit code so that callers can report and leave in one statement, "return
// usage(...)".
int usage(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "corvalen-run: %s\n", message.c_str());
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Standard output takes every byte of a report (a NUL included); the first
// failed write is kept, and the run then ends with exit status 2.
int out_errno = 0;

void write_out(std::string_view text) {
  // After a failed write later text is dropped, so the output never goes on past a gap and the
  // first reason is not overwritten.
  if (text.empty() || out_errno != 0) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) out_errno = errno != 0 ? errno : EIO;
}

// Hands what was written so far to the system (a reader of a pipe sees each
// file's report as it is done).
void flush_out() {
  // Cleared so that an old errno from an unrelated call is not reported as the reason.
  errno = 0;
  if (out_errno == 0 && std::fflush(stdout) != 0) out_errno = errno != 0 ? errno : EIO;
}

void write_err(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Flushes standard output; on a failed write says why and turns the exit
// status into 2.
int finish_output(int code) {
  flush_out();
  // Catches a failure in output that bypassed write_out, such as the printf of --version, which
  // left no errno behind.
  if (out_errno == 0 && std::ferror(stdout)) out_errno = EIO;
  if (out_errno == 0) return code;
  std::fprintf(stderr, "corvalen-run: could not write to standard output: %s\n", std::strerror(out_errno));
  // Raises 0 and 1 to 2, while the usage code 64 stays as it is.
  return std::max(code, 2);
}

// The command line as parsed. An empty string means the option was not given, and width and height
// hold the defaults that parse_args compares against.
struct Options {
  bool list = false;
  std::string screenshot;
  int width = 1100;
  int height = 700;
  bool about = false;
  bool help = false;
  bool version = false;
  bool verbose = false;
  std::optional<SummaryFormat> summary;
  std::string pdf;
  std::string track;
  std::string grid;
  std::string tool;
  // A file named in the tool's place: it goes first into the file field.
  std::string opened;
  // Kept in the order typed, duplicates included, since a file field may be given several times.
  // An empty key marks a bare word: "a.hsx" is stored as {"", "a.hsx"}.
  std::vector<std::pair<std::string, std::string>> values;
};

// Returns the text of the first mistake, or nullopt when the line can be run. Whether the tool
// exists and knows its keys is settled later, once the registry is loaded.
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
      // The next word is taken as the value whatever it looks like, even if it begins with a dash.
      // The other options that take a value do the same.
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
    } else if (options && a == "--version") {
      o.version = true;
    } else if (options && (a == "--verbose" || a == "-v")) {
      o.verbose = true;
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
    } else if (options && a == "--track") {
      if (++i >= argc) return "--track needs a file name";
      o.track = argv[i];
    } else if (options && a == "--grid") {
      if (++i >= argc) return "--grid needs a file name";
      o.grid = argv[i];
    } else if (options && a.rfind("--", 0) == 0) {
      // Only words with two dashes are refused as unknown options. After a bare "--" they too are
      // read as a tool name, a value or a file.
      return "unknown option " + a;
    } else if (o.tool.empty()) {
      o.tool = a;
    } else {
      // Splits at the first "=", so "note=a=b" gives the key "note" and the value "a=b", and
      // "note=" gives an empty value.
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
  // Help and version skip the checks on combinations below, so they answer whatever else stands on
  // the line.
  if (o.help || o.version) return std::nullopt;
  if (o.list && (!o.tool.empty() || !o.screenshot.empty())) return "--list takes nothing else";
  if ((o.summary || !o.pdf.empty()) && (o.tool.empty() || !o.screenshot.empty())) {
    return "--summary and --pdf go with a file analyzer, not with --screenshot";
  }
  if (o.summary && !o.pdf.empty()) return "--summary and --pdf go one at a time";
  if (!o.track.empty() && (o.tool.empty() || !o.screenshot.empty())) return "--track goes with the HSX File Analyzer";
  if (!o.track.empty() && (o.summary || !o.pdf.empty())) return "--track goes with none of --summary and --pdf";
  // Unlike --track, --grid may be combined with --summary or --pdf, because drive writes the grid
  // and then carries on to the other output.
  if (!o.grid.empty() && (o.tool.empty() || !o.screenshot.empty())) return "--grid goes with the ASCII XYZ Viewer, not with --screenshot";
  if (!o.list && o.tool.empty() && o.screenshot.empty()) return "name a tool, or use --list or --screenshot";
  // A size counts as given when it differs from the default, so these two numbers must stay equal
  // to the initial width and height in Options.
  if ((o.about || o.width != 1100 || o.height != 700) && o.screenshot.empty()) return "--size and --about go with --screenshot";
  if (o.about && !o.tool.empty()) return "--about shows the About page, not a tool";
  return std::nullopt;
}

// Progress of a long run on standard error, one line rewritten in place, but
// only when a person watches it: never into a file or a pipe.
bool progress_shown = false;

void progress_line(const JobControl& job) {
  // Asked once per process, as standard error does not change during a run. A total of zero means
  // there is no progress to show yet.
  static const bool terminal = isatty(fileno(stderr)) != 0;
  if (!terminal || job.total() == 0) return;
  // The carriage return goes back to the line's start, and the fixed width of three digits lets
  // each value cover the one before.
  std::fprintf(stderr, "\r%s: %3.0f %%", "Reading", job.fraction() * 100.0);
  std::fflush(stderr);
  progress_shown = true;
}

void clear_progress_line() {
  // Without this check the escape sequence that erases the line would end up in logs and pipes
  // where no progress was shown.
  if (!progress_shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progress_shown = false;
}

// The worst exit code of dialogs: 1 for a value error, 2 for an unexpected one.
int code_of(bool error, const std::string& message) {
  if (!error) return 0;
  // The kind of error is read from the start of the message, so this prefix has to match the
  // wording of the dialogs for unexpected errors.
  return message.rfind("Unexpected error:", 0) == 0 ? 2 : 1;
}

// Writes the form values (a file analyzer's file field takes several),
// presses the action button, prints the report (or the summary, or writes the
// document) and turns the dialogs into the exit code.
int drive(BaseTool& tool, const Options& o, RecordingDesktop& recorder) {
  // Null for a tool that is not a file analyzer. The checks that follow refuse such a tool for
  // --track, --summary, --pdf and --grid, which is why the branches for these options further down
  // use the pointer without testing it.
  auto* analyzer = dynamic_cast<FileAnalyzerTool*>(&tool);
  if (!o.track.empty() && analyzer == nullptr) {
    return usage("--track goes with the HSX File Analyzer; " + tool.name() + " is not a file analyzer");
  }
  if ((o.summary || !o.pdf.empty()) && analyzer == nullptr) {
    return usage("--summary and --pdf go with a file analyzer; " + tool.name() + " is not one");
  }
  if (!o.grid.empty() && analyzer == nullptr) return usage("--grid goes with the ASCII XYZ Viewer; " + tool.name() + " is not a file analyzer");
  std::vector<std::string> files;
  std::map<std::string, int> times;
  std::map<std::string, std::vector<std::string>> choices;
  // Collects the values allowed for each choice field, so that a typed value can be matched to the
  // exact spelling the form expects.
  for (const auto& k : form_keys(tool)) {
    if (k.kind != FormKey::Kind::Choice) continue;
    for (const auto& [value, label] : k.choices) choices[k.key].push_back(value);
  }
  auto values = o.values;
  // An analyzer's files are bare words; another tool's file is its field's value.
  if (!o.opened.empty()) {
    // Put in front so that the file named in the tool's place is read before those that follow it.
    // The empty key marks it as a file for an analyzer; another tool gets it in its own file
    // field.
    values.insert(values.begin(), {analyzer != nullptr ? std::string() : tool.file_key(), o.opened});
  }
  for (const auto& [key, value] : values) {
    auto it = tool.vars().find(key);
    // For an analyzer a value is a file if it is a bare word, if it is given for the file field,
    // or if its key is no field but the whole word names an existing file. "line=3.hsx" was split
    // at the "=" by parse_args and is joined again here.
    const bool file = analyzer != nullptr && (key.empty() || key == FileAnalyzerTool::FILE_KEY ||
                                              (it == tool.vars().end() && is_regular_file(key + "=" + value)));
    if (file) {
      files.push_back(key.empty() || key == FileAnalyzerTool::FILE_KEY ? value : key + "=" + value);
      continue;
    }
    if (key.empty()) return usage("expected key=value, got '" + value + "'");
    if (it == tool.vars().end()) {
      std::string keys;
      for (const auto& [k, h] : tool.vars()) keys += " " + k;
      return usage("unknown key '" + key + "' for " + tool.name() + " (keys:" + keys + ")");
    }
    // Files have left the loop by now, so this refuses repeated form fields without touching
    // repeated file arguments.
    if (++times[key] > 1) return usage("'" + key + "' is given twice");
    std::string text = value;
    if (const auto c = choices.find(key); c != choices.end()) {
      // A choice as typed in a shell: any letter case, any dash kind.
      const auto found = matching_names(value, c->second);
      if (found.size() > 1) {
        std::string list;
        for (const auto& f : found) list += (list.empty() ? "" : ", ") + f;
        return usage("'" + value + "' fits several choices of '" + key + "': " + list);
      }
      // A value that fits no choice is passed on as typed, and the field's own set_from_text deals
      // with it.
      if (found.size() == 1) text = found.front();
    }
    if (!it->second->set_from_text(text)) return usage("'" + key + "' is a checkbox: use true or false");
  }
  // The files share one field, joined in the order given. With no files the field keeps what it
  // already holds.
  if (!files.empty()) tool.vars().at(FileAnalyzerTool::FILE_KEY)->set(join_paths(files));
  const auto buttons = tool.action_buttons();
  if (buttons.empty()) return usage(tool.name() + " has no action button");
  // The first action button stands for the run. Everything after the wait reads the dialogs and
  // outcomes the run left behind, so none of it may move above wait_idle.
  buttons.front()->click();
  QApplication::processEvents();
  tool.wait_idle(progress_line);
  clear_progress_line();

  int code = 0;
  // The worst dialog decides: one value error and one unexpected error give 2.
  for (const auto& d : recorder.dialogs) code = std::max(code, code_of(d.error, d.message));
  const bool several = analyzer != nullptr && analyzer->outcomes().size() > 1;
  if (several) {
    for (const auto& out : analyzer->outcomes()) {
      // With several files a refusal is recorded in the file's outcome, so the outcomes are
      // counted along with the dialogs.
      if (out.error) code = std::max(code, out.unexpected ? 2 : 1);
    }
  }
  // Runs ahead of the output branches and does not return, so the report, summary or PDF still
  // follows. With no outcomes there is nothing to grid, and the dialogs have already set the code.
  if (!o.grid.empty() && !analyzer->outcomes().empty()) {
    // The grid beside the report: a failed write is said and counts as a refusal.
    std::optional<std::string> problem;
    try {
      JobControl job;
      const auto written = analyzer->write_run_file("grid", o.grid, job);
      // No value means the tool has no such output, which counts as a refusal; an empty text means
      // there is just nothing to print.
      if (!written) problem = "The " + tool.name() + " writes no grid.";
      else if (!written->empty()) write_out(*written + "\n");
    } catch (const ValueError& e) {
      problem = e.what();
    }
    if (problem) {
      write_err(*problem + "\n");
      code = std::max(code, 1);
    }
  }

  if (!o.track.empty()) {
    for (const auto& d : recorder.dialogs) write_err(d.message + "\n");
    // Nothing was read, so there is no track to write; the dialogs printed above say why and the
    // code comes from them.
    if (analyzer->outcomes().empty()) return code;
    try {
      JobControl job;
      const auto written = analyzer->write_run_file("track", o.track, job);
      // An analyzer without a track export is a usage mistake, unlike a failed write, which gives
      // at least 1.
      if (!written) return usage("--track goes with the HSX File Analyzer; " + tool.name() + " writes no track");
      write_out(*written + "\n");
    } catch (const ValueError& e) {
      write_err(std::string(e.what()) + "\n");
      return std::max(code, 1);
    } catch (const std::exception& e) {
      write_err(std::string("Unexpected error:\n") + e.what() + "\n");
      return 2;
    }
    return code;
  }
  if (!o.pdf.empty()) {
    for (const auto& d : recorder.dialogs) write_err(d.message + "\n");
    // Without outcomes no document is made, so an existing PDF is left as it is.
    if (analyzer->outcomes().empty()) return code;
    std::string error;
    if (!write_pdf(o.pdf, analyzer->document(false), error)) {
      std::fprintf(stderr, "Could not save the PDF: %s\n", error.c_str());
      return std::max(code, 1);
    }
    return code;
  }
  if (o.summary) {
    for (const auto& d : recorder.dialogs) write_err(d.message + "\n");
    const auto& outcomes = analyzer->outcomes();
    if (!outcomes.empty()) {
      // The code is counted afresh from the rows, so dialogs no longer weigh in: two good files
      // and one refused give 1, and an unexpected failure among them gives 2. When there are no
      // outcomes the dialogs' code stands.
      code = 0;
      for (const auto& out : outcomes) {
        if (out.error) code = std::max(code, out.unexpected ? 2 : 1);
      }
      write_out(summary_text(outcomes, analyzer->summary_columns(outcomes), *o.summary));
    }
    return code;
  }
  if (several) {
    // Controls the blank line between sections: the first one printed gets none in front of it.
    bool first = true;
    // What the files show together comes before each file's report.
    if (!analyzer->comparison().empty()) {
      write_out(join_lines(analyzer->comparison()) + "\n");
      first = false;
    }
    for (const auto& out : analyzer->outcomes()) {
      write_out(std::string(first ? "" : "\n") + "==> " + out.path + " <==\n");
      if (!out.report.empty()) write_out(out.report + "\n");
      // Sends the report out before its error goes to the other stream, so that on a shared
      // terminal the two appear in order. The error repeats the path line, so it can be matched to
      // its file when the streams are split.
      flush_out();
      if (out.error) write_err("==> " + out.path + " <==\n" + *out.error + "\n");
      first = false;
    }
    return code;
  }
  for (const auto& d : recorder.dialogs) write_err(d.message + "\n");
  const std::string report = tool.result_text();
  // After an error an empty report prints nothing, not even a line break, while a report that
  // exists is printed despite the error.
  if (code == 0 || !report.empty()) write_out(report + "\n");
  return code;
}

// --help: the usage, and the summary columns of every file analyzer found.
int help(const PluginRegistry& registry) {
  // Through write_out, so that a failed write keeps the system's reason
  // (the help is longer than one stdio buffer).
  std::string text = kHelpText;
  text += "\nSummary columns:\n";
  bool first = true;
  for (const ToolClass* cls : registry.all_tools()) {
    // Declared before the tool so that it is destroyed after it, since the tool was built on this
    // panel. Each analyzer has to be created here because its column help comes from an instance.
    QWidget panel;
    std::unique_ptr<BaseTool> tool;
    try {
      tool = cls->create(&panel, THEME);
    } catch (...) {
      // A tool that cannot be made is left out of the list, and the help still prints.
      continue;
    }
    if (const auto* analyzer = dynamic_cast<const FileAnalyzerTool*>(tool.get())) {
      // One paragraph each, so that the man page keeps them apart.
      text += std::string(first ? "" : "\n") + "  " + cls->NAME() + ": " + analyzer->summary_help() + "\n";
      first = false;
    }
  }
  text += "\n";
  text += kHelpTail;
  write_out(text);
  return 0;
}


// The log level asked for: -v/--verbose or CORVALEN_LOG (debug, info,
// warning, error); warnings and errors only by default, so that scripts
// see on standard error only what needs their attention.
LogLevel runner_log_level(bool verbose) {
  const QByteArray asked = qgetenv("CORVALEN_LOG").trimmed().toLower();
  // CORVALEN_LOG=debug goes before -v, and -v goes before the other values: with -v and
  // CORVALEN_LOG=error the level is Info.
  if (asked == "debug") return LogLevel::Debug;
  if (verbose || asked == "info") return LogLevel::Info;
  if (asked == "error") return LogLevel::Error;
  return LogLevel::Warning;
}

}  // namespace

// Gives the process its exit status. The order of the set-up matters: arguments are checked before
// Qt starts, so mistakes and --version answer at once, and the recording desktop is in place
// before a tool is created.
int run_headless(int argc, char** argv) {
  Options o;
  if (auto problem = parse_args(argc, argv, o)) return usage(*problem);
  if (o.version) {
    std::printf("corvalen-run (%s) %s\n", AppShell::APP_TITLE, CORVALEN_VERSION_NUMBER);
    return finish_output(0);
  }

  // Qt chooses its platform when the application object is built, so the environment has to be
  // ready before that.
  prepare_headless_environment();
  const LogLevel level = runner_log_level(o.verbose);
  // Relies on LogLevel rising with severity: the filter is installed for Warning and Error and
  // left out for Debug and Info. The previous handler is kept in a static because a message
  // handler must be a plain function, which a capturing lambda is not.
  if (level > LogLevel::Info) {
    // Qt's own chatter (font fallbacks, platform notes) only when asked for.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
          if (type == QtCriticalMsg || type == QtFatalMsg) previous(type, context, message);
        });
  }
  // Qt is shown the program name alone, so it cannot consume words meant for the runner.
  // QApplication keeps a reference to this count, so the variable must outlive app.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  configure_logging();
  set_log_threshold(level);
  install_font_substitutions();
  // set_desktop takes ownership. The raw pointer stays usable while this desktop remains the
  // installed one, and drive reads the recorded dialogs through it.
  auto* recorder = new RecordingDesktop;
  set_desktop(std::unique_ptr<Desktop>(recorder));

  const std::string base = base_directory();
  PluginRegistry registry;
  registry.discover(base + "/tools");

  // Help without a tool waits until here because its list of summary columns is gathered from the
  // loaded tools.
  if (o.help && o.tool.empty()) return finish_output(help(registry));
  if (o.list) {
    for (const ToolClass* cls : registry.all_tools()) write_out(cls->CATEGORY() + "\t" + cls->NAME() + "\n");
    return finish_output(0);
  }

  const ToolClass* cls = nullptr;
  if (!o.tool.empty()) {
    std::vector<std::string> names;
    for (const ToolClass* t : registry.all_tools()) names.push_back(t->NAME());
    // Tool names are tried before files, so a word that fits a tool is never taken as a path. More
    // than one fit is refused with the list rather than settled by order.
    const auto found = matching_names(o.tool, names);
    if (found.size() > 1) {
      std::string list;
      for (const auto& f : found) list += "\n  " + f;
      return usage("'" + o.tool + "' fits several tools:" + list);
    }
    if (found.size() == 1) {
      cls = registry.find(found.front());
    } else {
      // A file in the tool's place opens in the tool a drop on the window
      // chooses, as the first of the files that follow.
      if (is_regular_file(o.tool)) cls = registry.tool_for_file(o.tool);
      if (cls == nullptr) return usage("no tool named '" + o.tool + "' (see --list)");
      // Remembered so that drive places the file ahead of the values; o.tool still holds the word
      // as typed.
      o.opened = o.tool;
    }
  }

  // The tool on a panel of its own; nullptr (said on standard error) when it cannot be made.
  const auto create = [&](QWidget& panel) -> std::unique_ptr<BaseTool> {
    try {
      return cls->create(&panel, THEME);
    } catch (...) {
      std::fprintf(stderr, "Error loading tool:\n%s\n", current_exception_message().c_str());
      return nullptr;
    }
  };

  if (o.help) {
    // Help needs a live tool, because the keys and defaults are read from its form. The tool is
    // created but not run.
    QWidget panel;
    const auto tool = create(panel);
    if (!tool) return 2;
    write_out(tool_help_text(*tool));
    return finish_output(0);
  }

  if (o.screenshot.empty()) {
    QWidget panel;
    // The width is the window's less the sidebar, so the form gets the same room as inside the
    // main window.
    panel.resize(o.width - AppShell::SIDEBAR_W, o.height);
    const auto tool = create(panel);
    if (!tool) return 2;
    return finish_output(drive(*tool, o, *recorder));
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
    // The shell may be left with no tool or a different one when opening fails, so the name is
    // compared before driving. The picture is still taken then, with exit status 2.
    if (shell.active_tool() == nullptr || shell.active_tool()->name() != cls->NAME()) {
      std::fprintf(stderr, "Error loading tool: %s\n", cls->NAME().c_str());
      code = 2;
    } else {
      code = finish_output(drive(*shell.active_tool(), o, *recorder));
      // A mistyped key or choice yields no picture. A run that ended in an error dialog goes on
      // and is drawn with its code kept.
      if (code == kUsage) return code;
    }
  }
  // Handling one round of events can queue more, such as layout and repaint requests, so several
  // rounds run before the window is drawn.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QPixmap shot = shell.grab();
  std::string error;
  // The picture is encoded by the callback into the device that save_file_with supplies. A failure
  // to save returns 1 in place of the run's own code.
  if (!save_file_with(o.screenshot, [&shot](QIODevice& device, std::string&) { return shot.save(&device, "PNG"); },
                      error)) {
    std::fprintf(stderr, "corvalen-run: could not write %s: %s\n", o.screenshot.c_str(), error.c_str());
    return 1;
  }
  return code;
}

}  // namespace corvalen
