// Saving never loses what was there: a save that fails, on a full device or
// half-way through, keeps the old file and says why; a report is written
// whole, whatever characters it holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>

#include "core/save_file.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::ToolFixture;

struct SaveProbe : BaseTool {
  static constexpr const char* NAME = "Save Probe";
  using BaseTool::BaseTool;
  std::string report = "REPORT\n  a line of the report";
  void build_ui() override {
    add_run_button("Run");
    add_output_area(4);
  }
  void run() override { set_result(report); }
};

void write_bytes(const std::string& path, const std::string& bytes) {
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Saves the probe's report to path through "Save report…"; the error
// dialog's message, or empty.
std::string save_report_to(ToolFixture<SaveProbe>& f, const std::string& path) {
  f.press();
  f.recorder.desktop().dialogs.clear();
  f.recorder.desktop().queued_saves = {path};
  f.tool->save_report();
  const auto& dialogs = f.recorder.desktop().dialogs;
  return dialogs.empty() ? std::string() : dialogs.back().message;
}

QStringList entries(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(SaveReport, OnAFullDeviceSaysWhy) {
  ToolFixture<SaveProbe> f;
  EXPECT_EQ(save_report_to(f, "/dev/full"), "Could not save the report: No space left on device");
  std::string error;
  EXPECT_FALSE(save_file("/dev/full", "bytes", error));
  EXPECT_EQ(error, "No space left on device");
}

// A write that fails half-way (here the file-size limit, which holds for
// root too) leaves the old file as it was and no temporary file behind.
TEST(SaveReport, AWriteFailingHalfWayKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("report.txt").toStdString();
  write_bytes(path, "the old report\n");
  ToolFixture<SaveProbe> f;
  f.tool->report = std::string(100000, 'x');

  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limit = before;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string message = save_report_to(f, path);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(message, "Could not save the report: File too large");
  EXPECT_EQ(testing::read_file(path), "the old report\n");
  EXPECT_EQ(entries(dir), QStringList{QStringLiteral("report.txt")});

  // Without the limit the same save replaces the file.
  EXPECT_EQ(save_report_to(f, path), "");
  EXPECT_EQ(testing::read_file(path), f.tool->report + "\n");
  EXPECT_EQ(entries(dir), QStringList{QStringLiteral("report.txt")});
}

TEST(SaveReport, AReadOnlyFolderKeepsTheOldFile) {
  QTemporaryDir dir;
  const std::string folder = dir.filePath("locked").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  const std::string path = folder + "/report.txt";
  write_bytes(path, "the old report\n");
  ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(folder),
                                    QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  // Root writes into a read-only folder all the same: nothing can fail there.
  QFile probe(QString::fromStdString(folder + "/probe"));
  if (probe.open(QIODevice::WriteOnly)) {
    probe.close();
    probe.remove();
    QFile::setPermissions(QString::fromStdString(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
    GTEST_SKIP() << "running as root (or with CAP_DAC_OVERRIDE): a read-only folder does not stop this process; "
                    "the full-device and half-way cases cover a failed save";
  }
  ToolFixture<SaveProbe> f;
  const std::string message = save_report_to(f, path);
  QFile::setPermissions(QString::fromStdString(folder),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(message, "Could not save the report: Permission denied");
  EXPECT_EQ(testing::read_file(path), "the old report\n");
}

// The report area shows, and "Save report…" writes, every character.
TEST(SaveReport, WritesTheWholeReportWhateverItHolds) {
  QTemporaryDir dir;
  ToolFixture<SaveProbe> f;
  f.tool->report = std::string("before a NUL\0after it\rlone CR, tab\tend", 38);
  const std::string path = dir.filePath("whole.txt").toStdString();
  EXPECT_EQ(save_report_to(f, path), "");
  EXPECT_EQ(f.tool->result_text(), f.tool->report);
  EXPECT_EQ(testing::read_file(path), f.tool->report + "\n");
}

}  // namespace
}  // namespace corvalen
