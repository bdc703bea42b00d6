// Helpers shared by the tests: a panel to build tools on, a recording
// desktop that captures dialogs, and tools driven through their own form.
#pragma once

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base_tool.h"
#include "core/desktop.h"
#include "core/theme.h"

namespace corvalen::testing {

// The shell's theme table, as tools receive it.
const Theme& theme();

// Path of a file under tests/data.
std::string data_path(const std::string& relative);

// The whole content of a file, byte for byte ("" when it cannot be read).
std::string read_file(const std::string& path);

// The message of the exception of type E that `call` throws; "(no error)"
// when it throws none.
template <class E, class F>
std::string message_of(F&& call) {
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return "(no error)";
}

// Installs a RecordingDesktop for the life of the object.
class DialogRecorder {
 public:
  DialogRecorder();
  ~DialogRecorder();
  RecordingDesktop& desktop() { return *recorder_; }
  const std::vector<RecordingDesktop::Dialog>& dialogs() const { return recorder_->dialogs; }
  // The single dialog shown (fails the test when there is not exactly one).
  RecordingDesktop::Dialog only() const;

 private:
  RecordingDesktop* recorder_;
  std::unique_ptr<Desktop> previous_;
};

// A tool of class T built on its own panel, with a recorder for its dialogs.
template <class T>
struct ToolFixture {
  std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
  DialogRecorder recorder;
  std::unique_ptr<T> tool;

  ToolFixture() {
    panel->resize(834, 700);
    tool = BaseTool::create<T>(panel.get(), theme());
  }
  // Writes key=value pairs into the form, as a user typing them.
  ToolFixture& set(const std::vector<std::pair<std::string, std::string>>& values);
  // Presses the tool's first action button.
  ToolFixture& press();
  std::string report() const { return tool->result_text(); }
  const std::vector<RecordingDesktop::Dialog>& dialogs() const { return recorder.dialogs(); }
};

void set_values(BaseTool& tool, const std::vector<std::pair<std::string, std::string>>& values);
void press_action(BaseTool& tool);

template <class T>
ToolFixture<T>& ToolFixture<T>::set(const std::vector<std::pair<std::string, std::string>>& values) {
  set_values(*tool, values);
  return *this;
}

template <class T>
ToolFixture<T>& ToolFixture<T>::press() {
  press_action(*tool);
  return *this;
}

using FormValues = std::vector<std::pair<std::string, std::string>>;

// The values on one line, "key=value key=value": how a case shows in test output.
std::string entered(const FormValues& values);

// One press after writing `values`: the report the tool then shows, and the
// message of each dialog the press showed. Expects every such dialog to be an
// error dialog titled "<NAME> \u2013 Error".
struct RunOutcome {
  std::string report;
  std::vector<std::string> errors;
};
RunOutcome run_form(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values);
template <class T>
RunOutcome run_form(const FormValues& values) {
  ToolFixture<T> f;
  return run_form(*f.tool, f.recorder, values);
}

// The report of one press after writing `values`; expects no dialog.
std::string accepted_report(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values);
template <class T>
std::string accepted_report(const FormValues& values) {
  ToolFixture<T> f;
  return accepted_report(*f.tool, f.recorder, values);
}

// Writes each entry set of `cases` into a form of its own and presses: each
// run must show no dialog; `check` then judges its report.
template <class T, class Check>
void expect_accepted(std::span<const FormValues> cases, Check&& check) {
  for (const auto& values : cases) {
    SCOPED_TRACE(entered(values));
    check(accepted_report<T>(values));
  }
}

// A refused run, as a user makes it: a first press after writing `first`
// (nothing: the form as built) must give a report and no dialog; a second
// press after writing `values` must show exactly one error dialog, titled
// `title`, with `message`, and leave the first report in place. Returns the
// report that stayed.
std::string expect_refused(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values,
                           const std::string& title, const std::string& message, const FormValues& first = {});
template <class T>
std::string expect_refused(const FormValues& values, const std::string& title, const std::string& message,
                           const FormValues& first = {}) {
  ToolFixture<T> f;
  return expect_refused(*f.tool, f.recorder, values, title, message, first);
}

// An entry a form refuses: the values typed and the error message expected.
struct RefusalCase {
  FormValues values;
  std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* os);

// expect_refused for every case of a table, each on a form of its own.
template <class T>
void expect_refusals(std::span<const RefusalCase> cases, const std::string& title, const FormValues& first = {}) {
  for (const auto& c : cases) {
    SCOPED_TRACE(entered(c.values));
    expect_refused<T>(c.values, title, c.message, first);
  }
}

// For every case of a table, one press on a form of its own after writing the
// case's values: expects exactly the case's message among the dialogs (an
// error dialog titled "<NAME> \u2013 Error") and no report written.
template <class T>
void expect_refusals_on_new_forms(std::span<const RefusalCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(entered(c.values));
    const RunOutcome outcome = run_form<T>(c.values);
    EXPECT_EQ(outcome.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(outcome.report, "");
  }
}

// A case of a parametrized table that names its test: the name, the values
// typed into the form and what is expected of the run.
template <class Expected>
struct NamedCase {
  std::string name;
  FormValues values;
  Expected expected;
};
template <class Expected>
void PrintTo(const NamedCase<Expected>& c, std::ostream* os) {
  *os << c.name;
}

// For INSTANTIATE_TEST_SUITE_P: names each test after its case's `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// Expects the form to hold exactly the fields of `expected`, each with its value.
void expect_form_fields(const BaseTool& tool, const FormValues& expected);

// Expects each of `texts` on at least one label of the panel.
void expect_labels_shown(const QWidget& panel, const std::vector<std::string>& texts);

// The texts of every label on a panel, in the order of its widget tree
// (depth first, each parent before its children).
std::vector<std::string> label_texts(const QWidget& panel);

// A run of a runner executable (corvalen-run by default) as a separate process.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
RunResult run_runner(const std::vector<std::string>& args,
                     const std::string& program = std::string(CORVALEN_BUILD_DIR) + "/corvalen-run");
// Runs corvalen-run for the tool named `tool`, with `values` as key=value
// arguments; expects exit code 0 and `report` printed with a line feed after it.
void expect_runner_prints(const std::string& tool, const FormValues& values, const std::string& report);

// Joins lines with a line feed, no line feed after the last.
std::string join_lines(const std::vector<std::string>& lines);
// Splits a report into its lines.
std::vector<std::string> split_lines(const std::string& text);
// The text's lines as getline reads them (no empty last line).
std::vector<std::string> lines_of(const std::string& text);
// Blanks collapsed and trimmed: a text extractor's spacing is not the report's.
std::string squeezed(const std::string& line);
// The PDF's text (pdftotext -layout), line by line, blanks squeezed.
std::vector<std::string> pdf_lines(const std::string& pdf);

}  // namespace corvalen::testing
