#include "file_analyzer_tool.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

#include "core/number_text.h"
#include "core/paths.h"
#include "core/text.h"

namespace corvalen {

namespace {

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
    throw;
  } catch (const ValueError& e) {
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

}  // namespace

std::vector<std::string> FileAnalyzerTool::paths() const { return split_paths(get(FILE_KEY)); }

void FileAnalyzerTool::check_paths(const std::vector<std::string>& paths, const std::string& empty_message) {
  if (paths.empty()) throw ValueError(empty_message);
  if (paths.size() == 1) {
    if (auto problem = file_problem(paths.front())) throw ValueError(*problem);
  }
}

std::vector<FileOutcome> FileAnalyzerTool::analyse_all(const std::vector<std::string>& paths,
                                                       const Analysis& analysis, JobControl& job) {
  std::vector<FileOutcome> outcomes(paths.size());
  // Every file's size counts from the start, so the bar moves evenly.
  std::vector<std::unique_ptr<JobControl>> parts;
  for (const auto& path : paths) {
    parts.push_back(std::make_unique<JobControl>(job));
    parts.back()->add_total(file_size(path).value_or(0));
  }
  if (paths.size() == 1) {
    outcomes[0] = analyse_one(paths[0], analysis, *parts[0]);
    return outcomes;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr stopped;
  std::mutex stopped_mutex;
  auto worker = [&] {
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        outcomes[i] = analyse_one(paths[i], analysis, *parts[i]);
      } catch (...) {
        const std::lock_guard lock(stopped_mutex);
        if (!stopped) stopped = std::current_exception();
        return;
      }
    }
  };
  {
    const unsigned cores = std::max(2u, std::min(std::thread::hardware_concurrency(), 8u));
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
  Analysis analysis = prepare(paths);
  run_in_background([this, paths, analysis = std::move(analysis)](JobControl& job) -> Finish {
    std::vector<FileOutcome> outcomes = analyse_all(paths, analysis, job);
    return [this, outcomes = std::move(outcomes)]() mutable { present(std::move(outcomes)); };
  });
}

void FileAnalyzerTool::present(std::vector<FileOutcome> outcomes) {
  outcomes_ = std::move(outcomes);
  run_time_ = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
  if (outcomes_.size() == 1) {
    const FileOutcome& o = outcomes_.front();
    if (!o.report.empty() || !o.error) show(o, true);
    if (o.error) show_error(*o.error);
    return;
  }
  // Several files: the pictures of the first one analysed, then the table and every report.
  const auto first = std::find_if(outcomes_.begin(), outcomes_.end(), [](const FileOutcome& o) { return !o.error; });
  if (first != outcomes_.end()) show(*first, false);
  set_result(several_text(outcomes_));
}

std::string FileAnalyzerTool::several_text(const std::vector<FileOutcome>& outcomes) const {
  std::vector<std::string> lines = summary_table(outcomes, summary_columns(outcomes));
  for (const auto& o : outcomes) {
    lines.emplace_back();
    lines.push_back("==> " + o.path + " <==");
    if (!o.report.empty()) lines.push_back(o.report);
    if (o.error) lines.push_back(*o.error);
  }
  return join_lines(lines);
}

std::vector<std::string> FileAnalyzerTool::summary_columns(const std::vector<FileOutcome>& outcomes) const {
  return corvalen::summary_columns(outcomes, summary_fixed_columns());
}

std::string FileAnalyzerTool::summary_help() const {
  std::string text;
  for (const auto& c : summary_columns({})) text += (text.empty() ? "" : ", ") + c;
  return text;
}

std::vector<Picture> FileAnalyzerTool::pictures(const FileOutcome& /*outcome*/, bool /*shown*/) const { return {}; }

ReportDocument FileAnalyzerTool::document(bool shown) const {
  ReportDocument d;
  d.tool_name = name();
  d.run_time = run_time_;
  d.app = app_name_and_version();
  for (const auto& o : outcomes_) d.file_names.push_back(base_name(o.path));
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      if (end == std::string::npos) return lines;
      start = end + 1;
    }
  };
  if (outcomes_.size() > 1) d.parts.push_back({"", summary_table(outcomes_, summary_columns(outcomes_)), {}});
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const FileOutcome& o = outcomes_[i];
    DocumentPart part;
    if (outcomes_.size() > 1) part.heading = "==> " + o.path + " <==";
    if (!o.report.empty()) part.lines = lines_of(o.report);
    if (o.error) {
      for (auto& l : lines_of(*o.error)) part.lines.push_back(std::move(l));
    }
    if (!o.error || !o.report.empty()) part.pictures = pictures(o, shown && i == 0);
    d.parts.push_back(std::move(part));
  }
  return d;
}

}  // namespace corvalen
