// Helpers shared by the tests: a panel to build tools on, a recording
// desktop that captures dialogs, and tools driven through their own form.
#pragma once

#include <QWidget>
#include <memory>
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

// Presses the action button with the form as built, then again after writing
// `values`, as a user correcting a form. Expects the second press to show
// exactly one error dialog, titled "<NAME> – Error", and to leave the first
// report in place. Returns that dialog's message ("" when there is none).
std::string refusal_message(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values);
template <class T>
std::string refusal_message(const FormValues& values) {
  ToolFixture<T> f;
  return refusal_message(*f.tool, f.recorder, values);
}

// The report of one press after writing `values`; expects no dialog.
std::string accepted_report(BaseTool& tool, const DialogRecorder& recorder, const FormValues& values);
template <class T>
std::string accepted_report(const FormValues& values) {
  ToolFixture<T> f;
  return accepted_report(*f.tool, f.recorder, values);
}

// The texts of every label on a panel, in no particular order.
std::vector<std::string> label_texts(const QWidget& panel);

// A run of a runner executable (corvalen-run by default) as a separate process.
struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
RunResult run_runner(const std::vector<std::string>& args,
                     const std::string& program = std::string(CORVALEN_BUILD_DIR) + "/corvalen-run");

// Joins lines with a line feed, no line feed after the last.
std::string join_lines(const std::vector<std::string>& lines);
// Splits a report into its lines.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace corvalen::testing
