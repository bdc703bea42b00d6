/*
 * Lets a test use a tool as a user would, through its form, its first action button, and the
 * dialogs and report that follow. The run helpers build on each other: set_values and press_action
 * make one run_form, accepted_report adds that no dialog came, and expect_refused chains an
 * accepted run with a refused one on the same tool. Dialogs gather in the recorder across runs, so
 * run_form picks out those of its own press. The rest starts programs as child processes and cuts
 * text into lines for comparison.
 */
#include "support/test_support.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shell/app_shell.h"

namespace corvalen::testing {

const Theme& theme() { return THEME; }

std::string data_path(const std::string& relative) { return std::string(CORVALEN_TEST_DATA) + "/" + relative; }

// An unreadable file and an empty one both give "", so a caller cannot tell them apart by the
// result.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Ownership of the recording desktop goes to set_desktop; recorder_ is only a plain pointer to it,
// and must not be deleted here.
DialogRecorder::DialogRecorder() : recorder_(new RecordingDesktop) {
  previous_ = set_desktop(std::unique_ptr<Desktop>(recorder_));
}

DialogRecorder::~DialogRecorder() { set_desktop(std::move(previous_)); }

// EXPECT_EQ does not stop the function, so a value is still needed: a blank Dialog when none was
// shown, the latest when there were several.
RecordingDesktop::Dialog DialogRecorder::only() const {
  EXPECT_EQ(recorder_->dialogs.size(), 1u);
  return recorder_->dialogs.empty() ? RecordingDesktop::Dialog{} : recorder_->dialogs.back();
}

// A failed ASSERT leaves only this function: values before the bad one stay written, those after
// it are not, and the caller carries on.
void set_values(BaseTool& tool, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    auto it = tool.vars().find(key);
    ASSERT_NE(it, tool.vars().end()) << "no form field " << key;
    ASSERT_TRUE(it->second->set_from_text(value)) << key << " refuses " << value;
  }
}

void press_action(BaseTool& tool) {
  const auto buttons = tool.action_buttons();
  ASSERT_FALSE(buttons.empty()) << tool.name() << " has no action button";
  buttons.front()->click();
  // A file analysis works on a worker thread: what the user sees comes once it ends.
  tool.wait_idle();
}

std::string entered(const FormValues& values) {
  std::string out;
  for (const auto& [key, value] : values) out += (out.empty() ? "" : " ") + key + "=" + value;
  return out;
}

RunOutcome run_form(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values) {
  // The recorder may hold dialogs of earlier presses: with 1 already there and 2 now, the loop
  // below starts at index 1 and collects one message.
  const std::size_t shown = recorder.dialogs().size();
  set_values(tool, values);
  press_action(tool);
  RunOutcome outcome{tool.result_text(), {}};
  for (std::size_t i = shown; i < recorder.dialogs().size(); ++i) {
    const auto& dialog = recorder.dialogs()[i];
    EXPECT_TRUE(dialog.error) << dialog.title << ": " << dialog.message;
    EXPECT_EQ(dialog.title, tool.name() + " \u2013 Error");
    outcome.errors.push_back(dialog.message);
  }
  return outcome;
}

std::string accepted_report(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values) {
  const RunOutcome outcome = run_form(tool, recorder, values);
  // The streamed part runs only when the expectation fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
  return outcome.report;
}

// Both runs share one form, so fields set by the first and not named in the second keep their
// values.
std::string expect_refused(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values,
                           const std::string& title, const std::string& message, const FormValues& first) {
  const std::string kept = accepted_report(tool, recorder, first);
  EXPECT_FALSE(kept.empty()) << "the first press gave no report to keep";
  const RunOutcome refused = run_form(tool, recorder, values);
  EXPECT_EQ(refused.errors, std::vector<std::string>{message}) << "expected one error dialog";
  if (refused.errors.size() == 1) EXPECT_EQ(recorder.dialogs().back().title, title);
  EXPECT_EQ(refused.report, kept) << "a refused run changed the report";
  return kept;
}

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << entered(c.values); }

void expect_form_fields(const BaseTool& tool, const FormValues& expected) {
  for (const auto& [key, value] : expected) EXPECT_EQ(tool.get(key), value) << key;
  // With the loop above, the equal count rules out extra fields, provided no key is listed twice.
  EXPECT_EQ(tool.vars().size(), expected.size());
}

void expect_labels_shown(const QWidget& panel, const std::vector<std::string>& texts) {
  const auto shown = label_texts(panel);
  for (const auto& text : texts) EXPECT_NE(std::ranges::count(shown, text), 0) << text;
}

std::vector<std::string> label_texts(const QWidget& panel) {
  std::vector<std::string> out;
  for (const QLabel* l : panel.findChildren<QLabel*>()) out.push_back(l->text().toStdString());
  return out;
}

RunResult run_runner(const std::vector<std::string>& args, const std::string& program) {
  QProcess process;
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  process.start(QString::fromStdString(program), list);
  RunResult r;
  // This also fails when the program could not be started; exit_code then stays -1 and err carries
  // the reason.
  if (!process.waitForFinished(120000)) {
    r.err = "did not finish: " + process.errorString().toStdString();
    return r;
  }
  // An exit code means something only after a normal exit, so a crash is reported as -1.
  r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  r.out = process.readAllStandardOutput().toStdString();
  r.err = process.readAllStandardError().toStdString();
  return r;
}

void expect_runner_prints(const std::string& tool, const FormValues& values, const std::string& report) {
  std::vector<std::string> args{tool};
  for (const auto& [key, value] : values) args.push_back(key + "=" + value);
  const RunResult run = run_runner(args);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, report + "\n");
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// Keeps the empty piece after a last line feed: "a\nb\n" gives "a", "b" and "", where lines_of
// gives two lines. An empty text gives one empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto pos = text.find('\n', start);
    if (pos == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Reading by words treats tabs and form feeds as blanks too, so the page breaks pdftotext writes
// do not stick to a line.
std::string squeezed(const std::string& line) {
  std::string out;
  std::istringstream in(line);
  for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::vector<std::string> pdf_lines(const std::string& pdf) {
  QProcess text;
  // The final "-" sends the text to standard output, which is read below.
  text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
  std::vector<std::string> out;
  for (const auto& l : lines_of(text.readAllStandardOutput().toStdString())) out.push_back(squeezed(l));
  return out;
}

}  // namespace corvalen::testing
