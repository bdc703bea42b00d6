// The machinery of long runs: the work on a worker thread, the window kept
// live, the busy state, the delayed progress bar, Cancel and a tool closed
// mid-run. The fake job is held at a gate the test opens, so nothing here
// depends on how fast the machine is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "base_tool.h"
#include "support/test_support.h"

namespace corvalen {
namespace {

using testing::ToolFixture;

// A job that reports progress in steps and waits at a gate between them.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> started{0};
  std::atomic<int> steps{0};
};

struct SlowTool : BaseTool {
  static constexpr const char* NAME = "Slow Tool";
  static constexpr const char* CATEGORY = "Tests";
  using BaseTool::BaseTool;

  Gate* gate = nullptr;
  std::string result = "done";
  bool refuse = false;

  void build_ui() override {
    add_input("x", "X", "1");
    add_run_button("Go");
    add_output_area();
  }
  void run() override {
    run_in_background([this, gate = gate, result = result, refuse = refuse](JobControl& job) -> Finish {
      ++gate->started;
      job.add_total(100);
      for (int i = 0; i < 100; ++i) {
        while (!gate->open.load() && i == 50) {
          job.check();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        job.check();
        job.set_done(static_cast<std::uint64_t>(i + 1));
        ++gate->steps;
      }
      if (refuse) throw ValueError("The job refused.");
      return [this, result] { set_result(result); };
    });
  }
};

// Processes events for ms milliseconds of wall time.
void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool strip_shown(const BaseTool& tool) {
  QWidget* strip = tool.progress_strip();
  return strip != nullptr && !ui::slot_of(strip)->isHidden();
}

struct BackgroundRun : ::testing::Test {
  Gate gate;
  ToolFixture<SlowTool> f;
  BackgroundRun() { f.tool->gate = &gate; }
  QPushButton* button() { return f.tool->action_buttons().front(); }
  void start() {
    button()->click();
    QCoreApplication::processEvents();
  }
};

TEST_F(BackgroundRun, KeepsTheEventLoopTurningAndTheButtonDisabled) {
  start();
  ASSERT_TRUE(f.tool->busy());
  EXPECT_FALSE(button()->isEnabled());
  EXPECT_EQ(f.tool->panel()->cursor().shape(), Qt::BusyCursor);

  // A probe timer on the window's thread: while the job works, the gap
  // between its ticks shows how long the window would be frozen.
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 worst_gap = 0;
  int ticks = 0;
  QTimer probe;
  probe.setInterval(10);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    worst_gap = std::max(worst_gap, clock.elapsed() - last);
    last = clock.elapsed();
    ++ticks;
  });
  probe.start();
  pump(400);
  gate.open = true;
  f.tool->wait_idle();
  probe.stop();

  EXPECT_GE(ticks, 10);
  EXPECT_LT(worst_gap, 100);
  EXPECT_EQ(gate.started.load(), 1);
  EXPECT_EQ(f.report(), "done");
  EXPECT_TRUE(button()->isEnabled());
  EXPECT_EQ(f.tool->panel()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(strip_shown(*f.tool));
  EXPECT_TRUE(f.dialogs().empty());
}

TEST_F(BackgroundRun, ShowsTheProgressBarOnlyAfter300Milliseconds) {
  start();
  pump(150);
  EXPECT_FALSE(strip_shown(*f.tool));
  pump(350);
  ASSERT_TRUE(strip_shown(*f.tool));
  auto* bar = f.tool->progress_strip()->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  // Held at the gate after 50 of 100 steps.
  EXPECT_EQ(bar->value(), bar->maximum() / 2);
  gate.open = true;
  f.tool->wait_idle();
  EXPECT_FALSE(strip_shown(*f.tool));
}

TEST_F(BackgroundRun, QuickRunsShowNoBar) {
  gate.open = true;
  start();
  f.tool->wait_idle();
  EXPECT_EQ(f.report(), "done");
  EXPECT_FALSE(strip_shown(*f.tool));
}

TEST_F(BackgroundRun, ASecondClickWhileWorkingStartsNothing) {
  start();
  f.tool->_safe_run();  // what a queued second click would do
  gate.open = true;
  f.tool->wait_idle();
  EXPECT_EQ(gate.started.load(), 1);
}

TEST_F(BackgroundRun, CancelLeavesThePreviousReportAndShowsNothing) {
  gate.open = true;
  start();
  f.tool->wait_idle();
  ASSERT_EQ(f.report(), "done");

  gate.open = false;
  f.tool->result = "second";
  start();
  pump(400);
  ASSERT_TRUE(strip_shown(*f.tool));
  QPushButton* cancel = nullptr;
  for (auto* b : f.tool->progress_strip()->findChildren<QPushButton*>()) {
    if (b->text() == "Cancel") cancel = b;
  }
  ASSERT_NE(cancel, nullptr);
  QElapsedTimer t;
  t.start();
  cancel->click();
  EXPECT_FALSE(strip_shown(*f.tool));
  f.tool->wait_idle();
  EXPECT_LT(t.elapsed(), 100);
  EXPECT_EQ(gate.steps.load(), 150);  // the second run stopped at the gate, half-way
  EXPECT_EQ(f.report(), "done");
  EXPECT_TRUE(f.dialogs().empty());
  EXPECT_TRUE(button()->isEnabled());
}

TEST_F(BackgroundRun, AFailureOfTheWorkIsShownAsAnErrorDialog) {
  gate.open = true;
  start();
  f.tool->wait_idle();
  f.tool->refuse = true;
  start();
  f.tool->wait_idle();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].title, "Slow Tool \u2013 Error");
  EXPECT_EQ(f.dialogs()[0].message, "The job refused.");
  EXPECT_EQ(f.report(), "done");
}

TEST(BackgroundRunLifetime, ClosingTheToolMidRunCancelsIt) {
  Gate gate;
  {
    ToolFixture<SlowTool> f;
    f.tool->gate = &gate;
    f.tool->action_buttons().front()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.tool->busy());
    while (gate.steps.load() < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }  // destroyed while held at the gate: the worker is stopped and joined
  EXPECT_EQ(gate.steps.load(), 50);
  QCoreApplication::processEvents();  // nothing left to deliver to the gone tool
}

TEST(BackgroundRunLifetime, OutOfMemoryIsSaidInWords) {
  ToolFixture<SlowTool> f;
  Gate gate;
  gate.open = true;
  f.tool->gate = &gate;
  f.tool->run_in_background([](JobControl&) -> BaseTool::Finish { throw std::bad_alloc(); });
  f.tool->wait_idle();
  ASSERT_EQ(f.dialogs().size(), 1u);
  EXPECT_EQ(f.dialogs()[0].message,
            "Unexpected error:\nOut of memory: there was not enough memory to finish this run.");
}

}  // namespace
}  // namespace corvalen
