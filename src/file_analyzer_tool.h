// The base of the tools that analyse files: one file or several per run,
// each read on a worker thread (two at a time when there are several), with
// the same per-file analysis for the window, the runner, summaries and
// documents.
//
// A file analyzer supplies:
//  - prepare(paths): reads and checks the form on the window's thread, in the
//    tool's own order of checks (check_paths for the file field), and returns
//    the analysis of one file: a function that may run on any thread and
//    touches no widget;
//  - show(outcome): shows one file's outcome in the window (report, pictures);
//  - optionally summary columns and pictures for documents.
// run() then does the rest: with one file the window shows its report and
// pictures and a failure in the error dialog; with several the report area
// shows the summary table and each file's report under "==> path <==".
// Beside "Save report…" every file analyzer has "Export PDF…" (Ctrl+P) and
// "Save summary…" (Ctrl+Shift+S, CSV), both for what the window shows.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTableWidget>

#include "base_tool.h"
#include "core/file_outcome.h"
#include "core/paths.h"
#include "widgets/report_document.h"

namespace corvalen {

// What a comparison across files compares: one entry per outcome, in the
// order given (facts_of_files).
template <class Facts>
struct FactsOfFiles {
  std::vector<const Facts*> files;
  std::vector<std::shared_ptr<const Facts>> held;  // keeps what files points to
};

// Per outcome, the facts its analysis kept (the member `facts` of its data,
// of type Data) or, for a file without them (not read, or refused), a
// stand-in holding only the file's base name, marked as not read. Facts has
// the members `name` and `read`, as the comparisons' own types do.
template <class Data, class Facts>
FactsOfFiles<Facts> facts_of_files(const std::vector<FileOutcome>& outcomes,
                                   std::shared_ptr<const Facts> Data::*facts) {
  FactsOfFiles<Facts> found;
  found.files.reserve(outcomes.size());
  found.held.reserve(outcomes.size());
  for (const auto& o : outcomes) {
    const auto data = std::static_pointer_cast<const Data>(o.data);
    std::shared_ptr<const Facts> kept = data ? (*data).*facts : nullptr;
    if (!kept) {
      auto stand_in = std::make_shared<Facts>();
      stand_in->name = base_name(o.path);
      stand_in->read = false;
      kept = std::move(stand_in);
    }
    found.files.push_back(kept.get());
    found.held.push_back(std::move(kept));
  }
  return found;
}

class CORVALEN_API FileAnalyzerTool : public BaseTool {
 public:
  using BaseTool::BaseTool;
  ~FileAnalyzerTool() override;
  using Analysis = std::function<FileOutcome(const std::string& path, JobControl& job)>;

  // The key of the file field.
  static constexpr const char* FILE_KEY = "filepath";

  virtual Analysis prepare(const std::vector<std::string>& paths) = 0;
  // Shows an outcome that has a report (it may also have failed after the
  // report, as a document whose lever arms cannot be drawn: then show the
  // report and leave the pictures; the failure's dialog follows). `alone` is
  // false when the outcome is one of several: its pictures are shown, but no
  // dialog of its own.
  virtual void show(const FileOutcome& outcome, bool alone) = 0;

  // What a tool finds across the files of a several-file run: the lines of
  // a section that follows the summary table (and leads documents and the
  // runner's output). It may add cells to the outcomes' summary rows. Runs
  // on the worker thread once every file is read, only with two or more.
  using Comparison = std::function<std::vector<std::string>(std::vector<FileOutcome>& outcomes)>;
  // Reads what the comparison needs of the form, on the window's thread
  // after prepare(). None by default.
  virtual Comparison prepare_comparison() { return {}; }

  // The columns every summary of the tool has, "file" first.
  virtual std::vector<std::string> summary_fixed_columns() const { return {"file"}; }
  // The summary table's columns for these outcomes: the fixed ones, any
  // other the rows hold, "error" last.
  virtual std::vector<std::string> summary_columns(const std::vector<FileOutcome>& outcomes) const;
  // The columns as the runner's help lists them.
  virtual std::string summary_help() const;
  // A figure as the window's summary table shows it: as the tool's report
  // prints it (reals with four decimals unless the tool says otherwise).
  virtual std::string summary_display(const std::string& column, const SummaryValue& value) const;
  // An outcome's pictures for a document. `shown` is true for the outcome
  // the window shows: its pictures then follow the user's view of them.
  virtual std::vector<Picture> pictures(const FileOutcome& outcome, bool shown) const;

  void run() override;
  bool takes_several_files() const override { return true; }
  void form_built() override;

  // The file field's paths (split_paths).
  std::vector<std::string> paths() const;
  // The outcomes of the last finished run, in the order given.
  const std::vector<FileOutcome>& outcomes() const { return last_.outcomes; }
  // The section across files of the last finished run (empty for none).
  const std::vector<std::string>& comparison() const { return last_.comparison; }
  // The outcomes of the run the window shows: the last one, unless that
  // was one file that failed without a report (the window then keeps the
  // run before it, and the dialog says what went wrong).
  const std::vector<FileOutcome>& shown_outcomes() const { return shown_.outcomes; }
  // A run as a document. shown: the run the window shows, its pictures as
  // the user views them; else the last run, its pictures at their first view.
  ReportDocument document(bool shown) const;

  // A file of the last run beyond its reports, for a runner option that
  // names one (kind "track" for --track, "grid" for --grid): writes it on
  // the calling thread and returns what to print (empty: nothing); throws
  // ValueError to refuse. nullopt: the tool writes no file of that kind
  // (the default).
  virtual std::optional<std::string> write_run_file(const std::string& kind, const std::string& path, JobControl& job);

  // "Export PDF…": the shown run as an A4 PDF (document(true)).
  void export_pdf();
  // "Save summary…": the shown run's summary rows as CSV, as the runner's
  // --summary csv writes them.
  void save_summary();
  // The window's summary table of a several-file run (hidden otherwise):
  // one row per file, a failed file's error beside its name; choosing a row
  // shows that file's pictures.
  QTableWidget* summary_view() const { return summary_view_; }
  // The file of the row chosen in the summary table; with one file, that
  // file. Empty when there is none.
  std::string selected_path() const;
  // Shows the pictures of the run's outcome i (the summary table's row i).
  void show_pictures_of(std::size_t i);

  // For analyzers with a lever-arm view, below their file picker: the button
  // row "Analyze & Plot" (the action button) / "Open in Text Editor", the
  // hint on using the view, and the plot area (plot_container()), a plain
  // frame in `content_bg` with a stack layout, filling the width.
  void add_analyzer_controls();
  // The plot area of add_analyzer_controls; null before it.
  QWidget* plot_container() const { return plot_container_; }
  // "Open in Text Editor": opens the file of the file field (with several,
  // the one chosen in the summary table, else the first) in a text editor
  // that is not this program (Desktop::text_editor_command), not waiting for
  // it. Problems are shown in the tool's error dialog: "Please select a file
  // first.", the path's problem (file_problem), "No text editor is set up to
  // open this file.", "Could not open file:" + line feed + reason.
  void open_in_editor();

  // The file name the save dialogs propose: the shown file's name (the
  // tool's when several were analysed), then `ending` ("_report.pdf").
  std::string shown_file_name(const std::string& ending) const;
  // The report area's text for several outcomes: the summary table, the
  // section across files, then each file's report (or failure) under its
  // "==> path <==" line.
  std::string several_text(const std::vector<FileOutcome>& outcomes,
                           const std::vector<std::string>& comparison = {}) const;

  // In prepare(): no path gives empty_message; a single path must name a
  // regular file (its problem otherwise). Several paths are checked one by
  // one as they are analysed, so that a missing one does not stop the rest.
  static void check_paths(const std::vector<std::string>& paths, const std::string& empty_message);

  // Analyses every path with the analysis (two at a time when there are
  // several), each failure captured in its outcome. Throws Cancelled when the
  // job is stopped.
  static std::vector<FileOutcome> analyse_all(const std::vector<std::string>& paths, const Analysis& analysis,
                                              JobControl& job);

 private:
  // A finished run: its outcomes, when it ended ("2026-12-15 14:03:27") and
  // the outcome whose pictures the window shows (npos for none).
  struct Run {
    std::vector<FileOutcome> outcomes;
    std::vector<std::string> comparison;
    std::string time;
    std::size_t pictured = static_cast<std::size_t>(-1);
  };

  void present(std::vector<FileOutcome> outcomes, std::vector<std::string> comparison);
  void fill_summary_view();
  void update_exports();
  ReportDocument document_of(const Run& run, bool live_pictures) const;

  Run last_;
  Run shown_;
  QPointer<QPushButton> export_pdf_;
  QPointer<QPushButton> save_summary_;
  QPointer<QTableWidget> summary_view_;
  QPointer<QWidget> plot_container_;
};

}  // namespace corvalen
