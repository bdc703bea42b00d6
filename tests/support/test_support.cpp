#include "support/test_support.h"

#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include "shell/app_shell.h"

namespace corvalen::testing {

const Theme& theme() { return THEME; }

std::string data_path(const std::string& relative) { return std::string(CORVALEN_TEST_DATA) + "/" + relative; }

DialogRecorder::DialogRecorder() : recorder_(new RecordingDesktop) {
  previous_ = set_desktop(std::unique_ptr<Desktop>(recorder_));
}

DialogRecorder::~DialogRecorder() { set_desktop(std::move(previous_)); }

RecordingDesktop::Dialog DialogRecorder::only() const {
  EXPECT_EQ(recorder_->dialogs.size(), 1u);
  return recorder_->dialogs.empty() ? RecordingDesktop::Dialog{} : recorder_->dialogs.back();
}

void set_values(BaseTool& tool, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    auto it = tool._vars.find(key);
    ASSERT_NE(it, tool._vars.end()) << "no form field " << key;
    ASSERT_TRUE(it->second->set_from_text(value)) << key << " refuses " << value;
  }
}

void press_action(BaseTool& tool) {
  const auto buttons = tool.action_buttons();
  ASSERT_FALSE(buttons.empty()) << tool.name() << " has no action button";
  buttons.front()->click();
}

RunResult run_runner(const std::vector<std::string>& args, const std::string& program) {
  QProcess process;
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  process.start(QString::fromStdString(program), list);
  RunResult r;
  if (!process.waitForFinished(120000)) {
    r.err = "did not finish: " + process.errorString().toStdString();
    return r;
  }
  r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  r.out = process.readAllStandardOutput().toStdString();
  r.err = process.readAllStandardError().toStdString();
  return r;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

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

}  // namespace corvalen::testing
