/*
 * Runs one analysis over the files named in a form field and presents the outcomes as report text,
 * pictures, a summary table, a PDF and a CSV. run() reads the form first, then analyse_all() works
 * in the background and its outcomes go to present(). Two records link the rest: last_ holds the
 * latest run and shown_ the run the window displays, and they part when a single file fails
 * without a report. The table, the exports and the choice of pictures work from shown_, so
 * present() sets it before refreshing them.
 */
#include "file_analyzer_tool.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <thread>

#include "core/desktop.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/save_file.h"
#include "core/text.h"

namespace corvalen {

namespace {

// Turns a failure on one file into an outcome that carries the error, so that the other files of
// the run are still read. Cancelled, and anything thrown that is not a std::exception, passes
// through to analyse_all().
FileOutcome analyse_one(const std::string& path, const FileAnalyzerTool::Analysis& analysis, JobControl& job) {
  FileOutcome failed;
  failed.path = path;
  failed.summary = {{"file", path}};
  try {
    if (auto problem = file_problem(path)) {
      failed.error = *problem;
      return failed;
    }
    FileOutcome o = analysis(path, job);
    o.path = path;
    // Every row names its file as it was given.
    std::erase_if(o.summary, [](const SummaryCell& c) { return c.column == "file"; });
    o.summary.insert(o.summary.begin(), {"file", path});
    return o;
  } catch (const Cancelled&) {
    // Cancelling concerns the whole run, so it must not be recorded as this file's error.
    throw;
  } catch (const ValueError& e) {
    // ValueError and bad_alloc both derive from std::exception, so their handlers must stand
    // before that one. Otherwise a plain refusal would be marked as unexpected.
    failed.error = e.what();
  } catch (const std::bad_alloc&) {
    failed.error = "Unexpected error:\nOut of memory: there was not enough memory to finish this run.";
    failed.unexpected = true;
  } catch (const std::exception& e) {
    failed.error = std::string("Unexpected error:\n") + e.what();
    failed.unexpected = true;
  }
  return failed;
}

// A page's lines hold this many characters of the summary table at a size
// still easy to read on A4 (the document shrinks wider lines to fit).
constexpr std::size_t kPageTableChars = 100;

// The summary table for a page: files named from the folder they all share,
// and the columns in panels that fit a page, each led by the file column,
// rather than one table too wide to read.
std::vector<std::string> page_table(const std::vector<FileOutcome>& outcomes, const std::vector<std::string>& columns) {
  QString common;
  for (const auto& o : outcomes) {
    const QString folder = QFileInfo(QString::fromStdString(o.path)).absolutePath() + QLatin1Char('/');
    // A null string means that no folder has been taken yet, so the first outcome supplies the
    // starting value and later ones can only shorten it.
    if (common.isNull()) {
      common = folder;
      continue;
    }
    qsizetype n = 0;
    while (n < common.size() && n < folder.size() && common[n] == folder[n]) ++n;
    // Cuts back to a whole folder name, not just to the last equal character. For "/data/a/" and
    // "/data/ab/" the first 7 characters agree, the last slash among them is at index 5, and
    // "/data/" remains.
    common.truncate(common.lastIndexOf(QLatin1Char('/'), n - 1) + 1);
  }
  // The names are shortened in copies, because the outcomes' full paths are still needed for the
  // headings of the document.
  std::vector<FileOutcome> rows;
  rows.reserve(outcomes.size());
  for (const auto& o : outcomes) {
    FileOutcome row;
    row.error = o.error;
    row.summary = o.summary;
    const QString absolute = QFileInfo(QString::fromStdString(o.path)).absoluteFilePath();
    // With "/data/" in common, "/data/a/x.txt" is listed as "a/x.txt".
    const std::string name = absolute.mid(common.size()).toStdString();
    for (auto& c : row.summary) {
      if (c.column == "file") c.value = name;
    }
    rows.push_back(std::move(row));
  }
  auto width = [&rows](const std::string& column) {
    return text_width(summary_table(rows, {column})[1]);  // the rule spans the column
  };
  const std::size_t file_width = width("file");
  std::vector<std::string> lines;
  std::vector<std::string> panel{"file"};
  std::size_t used = file_width;
  auto flush = [&] {
    // A panel with nothing but the file column has no figures to show. This also makes the final
    // flush harmless when there are no other columns.
    if (panel.size() == 1) return;
    if (!lines.empty()) lines.emplace_back();
    for (auto& l : summary_table(rows, panel)) lines.push_back(std::move(l));
    panel.resize(1);
    used = file_width;
  };
  for (const auto& column : columns) {
    if (column == "file") continue;
    const std::size_t w = 2 + width(column);
    // With a file column of 20 and others of 30, each counted as 32, two fit (84) and the third
    // (116) starts a new panel. A column too wide for the limit still gets printed beside the file
    // column, since a panel without other columns is not flushed.
    if (panel.size() > 1 && used + w > kPageTableChars) flush();
    panel.push_back(column);
    used += w;
  }
  // The last panel has not been pushed out by a following column, so it is written here.
  flush();
  return lines;
}

}  // namespace

// The selection handler captures this, but its connection belongs to the table, so Qt would not
// cut it when the tool is destroyed.
FileAnalyzerTool::~FileAnalyzerTool() {
  // The table outlives the tool on the panel: its signals no longer reach it.
  if (summary_view_) QObject::disconnect(summary_view_.data(), nullptr, nullptr, nullptr);
}

std::vector<std::string> FileAnalyzerTool::paths() const { return split_paths(get(FILE_KEY)); }

void FileAnalyzerTool::check_paths(const std::vector<std::string>& paths, const std::string& empty_message) {
  if (paths.empty()) throw ValueError(empty_message);
  if (paths.size() == 1) {
    if (auto problem = file_problem(paths.front())) throw ValueError(*problem);
  }
}

std::vector<FileOutcome> FileAnalyzerTool::analyse_all(const std::vector<std::string>& paths,
                                                       const Analysis& analysis, JobControl& job) {
  // Sized up front so that each worker writes only to its own index. That needs no lock, and the
  // outcomes keep the order of the paths whichever file finishes first.
  std::vector<FileOutcome> outcomes(paths.size());
  // Every file's size counts from the start, so the bar moves evenly.
  std::vector<std::unique_ptr<JobControl>> parts;
  for (const auto& path : paths) {
    parts.push_back(std::make_unique<JobControl>(job));
    parts.back()->add_total(file_size(path).value_or(0));
  }
  if (paths.size() == 1) {
    // A single file is analysed on the calling thread, and an exception that analyse_one() lets
    // through goes straight to the caller.
    outcomes[0] = analyse_one(paths[0], analysis, *parts[0]);
    return outcomes;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr stopped;
  std::mutex stopped_mutex;
  auto worker = [&] {
    // The atomic increment gives each index to exactly one worker, so a slow file holds up one
    // thread while the others take the remaining files.
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        outcomes[i] = analyse_one(paths[i], analysis, *parts[i]);
      } catch (...) {
        // An exception that left a thread's function would end the program, so the first one is
        // kept here and rethrown after the join. This worker takes no more files, while the others
        // go on until they run out or throw themselves.
        const std::lock_guard lock(stopped_mutex);
        if (!stopped) stopped = std::current_exception();
        return;
      }
    }
  };
  {
    // hardware_concurrency() may return 0 when the number is unknown. The bounds turn 0 into 2 and
    // 16 into 8. The calling thread is itself a worker, so 3 files with a limit of 8 start two
    // extra threads.
    const unsigned cores = std::max(2u, std::min(std::thread::hardware_concurrency(), 8u));
    // Leaving this block destroys the jthreads, which joins them. Only then may outcomes and
    // stopped be read without the lock.
    std::vector<std::jthread> threads;
    for (unsigned t = 1; t < std::min<std::size_t>(cores, paths.size()); ++t) threads.emplace_back(worker);
    worker();
  }
  if (stopped) std::rethrow_exception(stopped);
  job.check();
  return outcomes;
}

void FileAnalyzerTool::run() {
  const std::vector<std::string> paths = this->paths();
  // prepare() runs before any background work, so a check that throws there stops the run while
  // last_ and shown_ are still untouched.
  Analysis analysis = prepare(paths);
  Comparison compare = paths.size() > 1 ? prepare_comparison() : Comparison();
  run_in_background([this, paths, analysis = std::move(analysis), compare = std::move(compare)](JobControl& job) -> Finish {
    std::vector<FileOutcome> outcomes = analyse_all(paths, analysis, job);
    std::vector<std::string> across;
    // An empty std::function tests false, so a tool without a comparison gets no such section. The
    // call may change the outcomes and therefore comes before they are moved into the closure.
    if (compare && outcomes.size() > 1) across = compare(outcomes);
    // mutable lets the closure move its captured results out, so it can deliver them only once.
    return [this, outcomes = std::move(outcomes), across = std::move(across)]() mutable {
      present(std::move(outcomes), std::move(across));
    };
  });
}

void FileAnalyzerTool::present(std::vector<FileOutcome> outcomes, std::vector<std::string> comparison) {
  constexpr auto none = static_cast<std::size_t>(-1);
  last_.outcomes = std::move(outcomes);
  last_.comparison = std::move(comparison);
  last_.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  // The largest size_t stands for no pictured outcome: it equals no index and fails the bounds
  // test in fill_summary_view().
  last_.pictured = none;
  if (last_.outcomes.size() == 1) {
    const FileOutcome& o = last_.outcomes.front();
    // One file shown: no table of several.
    if (!summary_view_.isNull() && (!o.report.empty() || !o.error)) ui::set_packed(summary_view_.data(), false);
    if (!o.report.empty() || !o.error) {
      show(o, true);
      // Set before the copy below, so that shown_ receives the index as well.
      last_.pictured = 0;
      shown_ = last_;
    }
    // A file that failed without a report leaves the window, and what its
    // exports save, as they were.
    update_exports();
    if (o.error) show_error(*o.error);
    return;
  }
  // Several files: the pictures of the first one analysed, then the table and every report.
  const auto first =
      std::find_if(last_.outcomes.begin(), last_.outcomes.end(), [](const FileOutcome& o) { return !o.error; });
  if (first != last_.outcomes.end()) {
    // show() writes this one file's report, so set_result() has to come after it to put the text
    // of all files in its place.
    show(*first, false);
    last_.pictured = static_cast<std::size_t>(first - last_.outcomes.begin());
  }
  set_result(several_text(last_.outcomes, last_.comparison));
  shown_ = last_;
  fill_summary_view();
  update_exports();
}

std::string FileAnalyzerTool::summary_display(const std::string& /*column*/, const SummaryValue& value) const {
  // NaN and infinity have no decimals to round, so they bypass fixed().
  if (const auto* d = std::get_if<double>(&value)) return std::isfinite(*d) ? fixed(*d, 4) : plain(*d);
  return summary_value_text(value);
}

void FileAnalyzerTool::fill_summary_view() {
  if (summary_view_.isNull()) return;
  const auto& outcomes = shown_.outcomes;
  const std::vector<std::string> columns = summary_columns(outcomes);
  QTableWidget* table = summary_view_;
  // Without the blocker, the selectRow() call below would emit itemSelectionChanged and enter
  // show_pictures_of() while the table is still being filled.
  const QSignalBlocker quiet(table);
  table->clear();
  // Drops the spans made for failed rows of an earlier run, which could otherwise cover cells of
  // this one.
  table->clearSpans();
  table->setColumnCount(static_cast<int>(columns.size()));
  table->setRowCount(static_cast<int>(outcomes.size()));
  QStringList headers;
  for (const auto& c : columns) headers << QString::fromStdString(c);
  table->setHorizontalHeaderLabels(headers);
  for (std::size_t r = 0; r < outcomes.size(); ++r) {
    const FileOutcome& o = outcomes[r];
    const int row = static_cast<int>(r);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string& column = columns[c];
      QString text;
      bool number = false;
      if (column == "file") {
        // Files of the same name in different folders look alike here, and the full path in the
        // tooltip tells them apart.
        text = QFileInfo(QString::fromStdString(o.path)).fileName();
      } else if (column == "error") {
        text = o.error ? QString::fromStdString(*o.error).replace(QLatin1Char('\n'), QLatin1Char(' ')) : QString();
      } else if (const SummaryValue* v = o.cell(column)) {
        text = QString::fromStdString(summary_display(column, *v));
        number = std::holds_alternative<std::int64_t>(*v) || std::holds_alternative<double>(*v);
      }
      auto* item = new QTableWidgetItem(text);
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (column == "file") item->setToolTip(QString::fromStdString(o.path));
      table->setItem(row, static_cast<int>(c), item);
    }
    // With just two columns, column 1 already sits beside the name and needs no span. With six,
    // the error replaces the item in column 1 and spans columns 1 to 5.
    if (o.error && columns.size() > 2) {
      // A failed file: its error right beside its name, across the figures it has not.
      auto* error = new QTableWidgetItem(QString::fromStdString(*o.error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
      error->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      error->setForeground(QColor("#b00020"));
      error->setToolTip(QString::fromStdString(*o.error));
      table->setItem(row, 1, error);
      table->setSpan(row, 1, 1, static_cast<int>(columns.size()) - 1);
    }
  }
  table->resizeColumnsToContents();
  table->resizeRowsToContents();
  // Up to ten rows show at once; more scroll in the table.
  const int rows = std::min<int>(table->rowCount(), 10);
  int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
  for (int r = 0; r < rows; ++r) height += table->rowHeight(r);
  // The scroll bar may not be laid out yet, so the total width of the columns is compared with the
  // viewport too. Without the extra height the bar would cover part of the last row.
  if (table->horizontalScrollBar()->isVisible() || table->horizontalHeader()->length() > table->viewport()->width()) {
    height += table->horizontalScrollBar()->sizeHint().height();
  }
  table->setFixedHeight(height);
  // When every file failed, pictured is out of range and no row is selected.
  if (shown_.pictured < outcomes.size()) table->selectRow(static_cast<int>(shown_.pictured));
  ui::set_packed(table, true);
}

std::string FileAnalyzerTool::selected_path() const {
  const auto& outcomes = shown_.outcomes;
  // With one file the table is hidden and may still hold the rows of an earlier run, so its
  // current row must not be used.
  if (outcomes.size() == 1) return outcomes.front().path;
  if (summary_view_.isNull()) return {};
  const int row = summary_view_->currentRow();
  // currentRow() is -1 when no row is current.
  if (row < 0 || static_cast<std::size_t>(row) >= outcomes.size()) return {};
  return outcomes[static_cast<std::size_t>(row)].path;
}

void FileAnalyzerTool::show_pictures_of(std::size_t i) {
  // Does nothing during a run, for a single outcome, or when the chosen row is already pictured,
  // which spares a needless redraw.
  if (busy() || i >= shown_.outcomes.size() || shown_.outcomes.size() < 2 || i == shown_.pictured) return;
  const FileOutcome& o = shown_.outcomes[i];
  if (o.error && o.report.empty()) return;  // nothing to picture
  // show() writes the file's report too: the summary text stays, scrolled as it was.
  auto* out = qobject_cast<QPlainTextEdit*>(widgets().count(OUTPUT_KEY) ? widgets().at(OUTPUT_KEY) : nullptr);
  const int v = out ? out->verticalScrollBar()->value() : 0;
  const int h = out ? out->horizontalScrollBar()->value() : 0;
  show(o, false);
  set_result(several_text(shown_.outcomes, shown_.comparison));
  if (out != nullptr) {
    out->verticalScrollBar()->setValue(v);
    out->horizontalScrollBar()->setValue(h);
  }
  shown_.pictured = i;
  // last_ may by now be a later run that failed without being shown. The time and the number of
  // outcomes are compared so that the index is copied only into a record of the same run.
  if (last_.time == shown_.time && last_.outcomes.size() == shown_.outcomes.size()) last_.pictured = i;
}

void FileAnalyzerTool::form_built() {
  export_pdf_ = add_report_action("Export PDF\u2026", "Save the report and its pictures as an A4 PDF (Ctrl+P)",
                                  [this] { export_pdf(); });
  save_summary_ = add_report_action("Save summary\u2026", "Save one row per file as a CSV table (Ctrl+Shift+S)",
                                    [this] { save_summary(); });
  if (QWidget* row = report_actions()) {
    const std::pair<QKeySequence, void (FileAnalyzerTool::*)()> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_P), &FileAnalyzerTool::export_pdf},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &FileAnalyzerTool::save_summary},
    };
    for (const auto& [key, action] : keys) {
      auto* shortcut = new QShortcut(key, row);
      shortcut->setContext(Qt::WindowShortcut);
      // The method pointer is copied into the lambda, because the keys array is gone once
      // form_built() returns.
      QObject::connect(shortcut, &QShortcut::activated, row, [this, action = action] { (this->*action)(); });
    }
  }
  // The summary table of several files, between the pictures and the report.
  summary_view_ = new QTableWidget;
  summary_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  summary_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  summary_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  summary_view_->verticalHeader()->hide();
  summary_view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  summary_view_->setWordWrap(false);
  QObject::connect(summary_view_.data(), &QTableWidget::itemSelectionChanged, summary_view_.data(), [this] {
    const int row = summary_view_->currentRow();
    if (row >= 0) show_pictures_of(static_cast<std::size_t>(row));
  });
  const auto out = widgets().find(OUTPUT_KEY);
  place(summary_view_.data(), {20, 4, 4}, ui::Anchor::Stretch, out != widgets().end() ? out->second : nullptr);
  // Stays hidden until fill_summary_view() packs it in for a run of several files.
  ui::set_packed(summary_view_.data(), false);
  update_exports();
}

void FileAnalyzerTool::update_exports() {
  // Enabled once a run shows: there is something to save.
  const bool shown = !shown_.outcomes.empty();
  if (export_pdf_) export_pdf_->setEnabled(shown);
  if (save_summary_) save_summary_->setEnabled(shown);
}

std::string FileAnalyzerTool::shown_file_name(const std::string& ending) const {
  std::string stem;
  if (shown_.outcomes.size() == 1) {
    // Only the last extension is dropped: "line.v2.txt" with the ending "_report.pdf" gives
    // "line.v2_report.pdf". A name such as ".txt" leaves nothing, and the tool's own stem is used
    // below.
    stem = QFileInfo(QString::fromStdString(shown_.outcomes.front().path)).completeBaseName().toStdString();
  }
  if (stem.empty()) stem = name_stem();
  return stem + ending;
}

namespace {

// The save dialog, proposing `name` in the folder the tool used last.
std::optional<std::string> ask_save_path(FileAnalyzerTool& tool, const FileTypes& types, const std::string& name) {
  const std::string folder = tool.last_output_folder();
  const std::string suggested = folder.empty() ? name : QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name)).toStdString();
  return desktop().ask_save_file(tool.panel()->window(), types, suggested);
}

}  // namespace

void FileAnalyzerTool::export_pdf() {
  // The keyboard shortcut calls this method directly, past the button and its disabled state, so
  // the conditions are tested here as well.
  if (shown_.outcomes.empty() || busy()) return;
  const auto path = ask_save_path(*this, {{"PDF documents", "*.pdf"}}, shown_file_name("_report.pdf"));
  if (!path) return;
  std::string error;
  if (!write_pdf(*path, document(true), error)) {
    show_error("Could not save the PDF: " + error);
    return;
  }
  // Reached only after a successful write, so a failed or abandoned save does not change the
  // remembered folder.
  remember_output_folder(*path);
}

void FileAnalyzerTool::save_summary() {
  if (shown_.outcomes.empty() || busy()) return;
  const auto path =
      ask_save_path(*this, {{"CSV files", "*.csv"}, {"All files", "*.*"}}, shown_file_name("_summary.csv"));
  if (!path) return;
  std::string error;
  // Columns and rows both come from shown_, so the CSV has the same columns as the table in the
  // window, even after a later run that failed without a report.
  if (!save_file(*path, summary_text(shown_.outcomes, summary_columns(shown_.outcomes), SummaryFormat::Csv), error)) {
    show_error("Could not save the summary: " + error);
    return;
  }
  remember_output_folder(*path);
}

std::string FileAnalyzerTool::several_text(const std::vector<FileOutcome>& outcomes,
                                           const std::vector<std::string>& comparison) const {
  std::vector<std::string> lines = summary_table(outcomes, summary_columns(outcomes));
  if (!comparison.empty()) {
    lines.emplace_back();
    lines.insert(lines.end(), comparison.begin(), comparison.end());
  }
  for (const auto& o : outcomes) {
    lines.emplace_back();
    lines.push_back("==> " + o.path + " <==");
    // A file may have both a report and an error, in which case the error follows the report.
    if (!o.report.empty()) lines.push_back(o.report);
    if (o.error) lines.push_back(*o.error);
  }
  return join_lines(lines);
}

std::vector<std::string> FileAnalyzerTool::summary_columns(const std::vector<FileOutcome>& outcomes) const {
  // The qualifier is needed because the member of the same name hides the namespace's function.
  return corvalen::summary_columns(outcomes, summary_fixed_columns());
}

std::string FileAnalyzerTool::summary_help() const {
  std::string text;
  // With no outcomes there are no rows to contribute further columns, so the list does not depend
  // on any file.
  for (const auto& c : summary_columns({})) text += (text.empty() ? "" : ", ") + c;
  return text;
}

std::optional<std::string> FileAnalyzerTool::write_run_file(const std::string& /*kind*/, const std::string& /*path*/,
                                                           JobControl& /*job*/) {
  return std::nullopt;
}

std::vector<Picture> FileAnalyzerTool::pictures(const FileOutcome& /*outcome*/, bool /*shown*/) const { return {}; }

ReportDocument FileAnalyzerTool::document(bool shown) const {
  return shown ? document_of(shown_, true) : document_of(last_, false);
}

ReportDocument FileAnalyzerTool::document_of(const Run& run, bool live_pictures) const {
  ReportDocument d;
  d.tool_name = name();
  d.run_time = run.time;
  d.app = app_name_and_version();
  const auto& outcomes = run.outcomes;
  for (const auto& o : outcomes) d.file_names.push_back(base_name(o.path));
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      // For the last line end is npos, and substr() cuts the oversized count to what is left.
      // "a\nb\n" gives "a", "b" and an empty line.
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return lines;
      start = end + 1;
    }
  };
  // What the files show together comes first.
  if (outcomes.size() > 1 && !run.comparison.empty()) d.parts.push_back({"", run.comparison, {}});
  // The table follows the comparison here, the reverse of several_text(), and is divided into
  // panels to suit a page.
  if (outcomes.size() > 1) d.parts.push_back({"", page_table(outcomes, summary_columns(outcomes)), {}});
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const FileOutcome& o = outcomes[i];
    DocumentPart part;
    if (outcomes.size() > 1) part.heading = "==> " + o.path + " <==";
    // lines_of() returns one empty line for empty text, so without this test a file that only
    // failed would start with a blank line.
    if (!o.report.empty()) part.lines = lines_of(o.report);
    if (o.error) {
      for (auto& l : lines_of(*o.error)) part.lines.push_back(std::move(l));
    }
    // The pictures the window shows follow the user's view of them.
    if (!o.error || !o.report.empty()) part.pictures = pictures(o, live_pictures && i == run.pictured);
    // A file that failed without a report still gets its part, with the error lines and no
    // pictures.
    d.parts.push_back(std::move(part));
  }
  return d;
}

void FileAnalyzerTool::add_analyzer_controls() {
  auto* buttons = new QWidget;
  auto* row = ui::row(buttons);
  row->addWidget(make_action_button("Analyze & Plot"));
  row->addSpacing(8);
  QPushButton* editor = ui::accent_button("Open in Text Editor");
  // The button is also the context of the connection, so the handler is dropped when the button is
  // destroyed.
  QObject::connect(editor, &QPushButton::clicked, editor, [this] { open_in_editor(); });
  lock_while_busy(editor);
  row->addWidget(editor);
  place(buttons, {20, 12, 4}, ui::Anchor::West);

  place(ui::label("Lever arm plot: drag to rotate, Ctrl + scroll to zoom.", {"Segoe UI", 8, FontSpec::Italic},
                  theme.color("muted", "#888888")),
        {20, 0, 6}, ui::Anchor::West);

  auto* plot = new QWidget;
  ui::column(plot);
  ui::set_background(plot, theme.color("content_bg", "#f5f7fa"));
  place(plot, {10, 4, 4}, ui::Anchor::Stretch);
  plot_container_ = plot;
}

void FileAnalyzerTool::open_in_editor() {
  std::string path = get(FILE_KEY);
  // Several files in the field: the one chosen in the summary table, else the first.
  if (const auto paths = split_paths(path); paths.size() > 1) {
    const std::string chosen = selected_path();
    // The selection belongs to the shown run, while the field may have been edited since. The
    // chosen path counts only if the field still lists it.
    path = std::find(paths.begin(), paths.end(), chosen) != paths.end() ? chosen : paths.front();
  }
  if (path.empty()) {
    show_error("Please select a file first.");
    return;
  }
  // The field may name a file that has not been analysed, or one that has gone since, so it is
  // checked here independently of any run.
  if (auto problem = file_problem(path)) {
    show_error(*problem);
    return;
  }
  // A text editor, never this program: the desktop's default for text files may be it.
  const auto command = desktop().text_editor_command(path);
  if (!command) {
    show_error("No text editor is set up to open this file.");
    return;
  }
  std::string error;
  // The first element of the command is the program and the rest are its arguments.
  if (!desktop().start_detached(command->front(), {command->begin() + 1, command->end()}, error)) {
    show_error("Could not open file:\n" + error);
  }
}

}  // namespace corvalen
