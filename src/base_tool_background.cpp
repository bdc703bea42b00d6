// BaseTool's background runs: the work on a worker thread, the results and
// dialogs back on the window's thread, and what the user sees meanwhile.
#include <QApplication>
#include <QBoxLayout>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <thread>

#include "base_tool.h"

namespace corvalen {

namespace {

// Runs shorter than this show no progress bar, so quick runs don't flicker.
constexpr int kProgressDelayMs = 300;
constexpr int kProgressTickMs = 50;
constexpr int kBarSteps = 1000;

}  // namespace

// Members are destroyed in reverse order, so thread is joined before the job its worker uses and
// the context it posts to are gone. Keep thread below both.
struct BaseTool::Background {
  QObject context;  // receives the worker's result; deleting it drops what is still queued
  std::stop_source stop;
  std::unique_ptr<JobControl> job;
  std::jthread thread;
  // Number of the latest run. A posted result carries the number it started with, so one from an
  // older run can be told apart.
  std::uint64_t generation = 0;
  // Stays true after a cancel until the worker has ended and its result was handled or dropped.
  bool running = false;
  QTimer show_timer;
  QTimer tick_timer;
  // The pointers to widgets turn null when Qt deletes the widget, so they are tested before use.
  QPointer<QWidget> strip;
  QPointer<QProgressBar> bar;
  QPointer<QPushButton> cancel;
  // Holds just the widgets this run disabled; one that was already off stays off afterwards.
  std::vector<QPointer<QWidget>> disabled;
};

// Here rather than beside the form code: both need Background complete.
BaseTool::BaseTool(QWidget* frame_, Theme theme_) : frame(frame_), theme(std::move(theme_)) {
  ui::column(frame);
  install_enter_key();
}

BaseTool::~BaseTool() {
  // Closing the window or choosing another tool cancels the run; the worker
  // stops at its next block, and what it would have shown is dropped.
  if (background_) {
    background_->stop.request_stop();
    // Blocks the window's thread until the work returns, however long its current block takes.
    if (background_->thread.joinable()) background_->thread.join();
  }
}

// Sets up the timers and the hidden strip on the first call and returns the same object after
// that. The strip's place is settled by the action buttons present at that first call.
BaseTool::Background& BaseTool::background() {
  if (background_) return *background_;
  background_ = std::make_unique<Background>();
  Background& bg = *background_;
  bg.show_timer.setSingleShot(true);
  bg.show_timer.setInterval(kProgressDelayMs);
  bg.tick_timer.setInterval(kProgressTickMs);
  // Shows the strip once the delay has passed, unless the run has ended or was cancelled. Ticks
  // start here because the bar needs no updates while hidden.
  QObject::connect(&bg.show_timer, &QTimer::timeout, &bg.context, [this] {
    Background& b = *background_;
    if (!b.running || b.stop.stop_requested() || !b.strip) return;
    ui::set_packed(b.strip, true);
    b.tick_timer.start();
  });
  QObject::connect(&bg.tick_timer, &QTimer::timeout, &bg.context, [this] {
    Background& b = *background_;
    // A fraction of 0.25 sets 250 of 1000 steps, shown as 25 %. Between runs job is null and the
    // bar is left alone.
    if (b.bar && b.job) b.bar->setValue(static_cast<int>(b.job->fraction() * kBarSteps));
  });

  // The strip sits right under the row that holds the first action button.
  const auto buttons = action_buttons();
  // Climbs from the button to the ancestor that is a direct child of frame, since only such a
  // child has an index in frame's layout.
  QWidget* row = buttons.empty() ? nullptr : buttons.front();
  while (row != nullptr && row->parentWidget() != frame) row = row->parentWidget();
  // Stays null when there is no button, the layout is not vertical, the row comes last, or the
  // next item is a spacer and not a widget.
  QWidget* after_row = nullptr;
  if (row != nullptr) {
    if (auto* layout = qobject_cast<QVBoxLayout*>(frame->layout())) {
      const int index = layout->indexOf(row);
      if (index >= 0 && index + 1 < layout->count()) after_row = layout->itemAt(index + 1)->widget();
    }
  }
  auto* strip = new QWidget;
  auto* layout = ui::row(strip);
  auto* bar = new QProgressBar;
  bar->setRange(0, kBarSteps);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p %"));
  bar->setMinimumWidth(ui::chars_width(bar->font(), 36));
  bar->setMaximumHeight(bar->fontMetrics().height() + 6);
  QPushButton* cancel = ui::accent_button("Cancel");
  // Without a cursor of its own the button would take over the busy cursor that frame shows during
  // a run.
  cancel->setCursor(Qt::ArrowCursor);
  QObject::connect(cancel, &QPushButton::clicked, &bg.context, [this] { cancel_run(); });
  layout->addWidget(bar);
  layout->addSpacing(8);
  layout->addWidget(cancel);
  layout->addStretch(1);
  ui::pack(frame, strip, {20, 4, 4}, ui::Anchor::Stretch, after_row);
  ui::set_packed(strip, false);
  bg.strip = strip;
  bg.bar = bar;
  bg.cancel = cancel;
  return bg;
}

// Runs work on a worker thread, then the Finish it returns on the window's thread. A call while a
// run is active, even a cancelled one still winding down, is dropped without notice.
void BaseTool::run_in_background(std::function<Finish(JobControl&)> work) {
  Background& bg = background();
  if (bg.running) return;
  if (bg.thread.joinable()) bg.thread.join();  // a cancelled run that has ended
  bg.running = true;
  const std::uint64_t generation = ++bg.generation;
  // A stop request cannot be withdrawn, so each run needs a fresh source; with the old one, a run
  // after a cancel would start out cancelled.
  bg.stop = std::stop_source();
  bg.job = std::make_unique<JobControl>(bg.stop.get_token());

  bg.disabled.clear();
  const auto buttons = action_buttons();
  std::vector<QWidget*> locked(buttons.begin(), buttons.end());
  for (const auto& w : busy_locked_) {
    if (w) locked.push_back(w);
  }
  for (QWidget* w : locked) {
    // A widget that is both an action button and in busy_locked_ is recorded once, because it is
    // already disabled the second time.
    if (w->isEnabled()) {
      w->setEnabled(false);
      bg.disabled.emplace_back(w);
    }
  }
  frame->setCursor(Qt::BusyCursor);
  if (bg.bar) bg.bar->setValue(0);
  bg.show_timer.start();

  // The raw pointer stays valid for the worker, as job is reset only after the thread has been
  // joined.
  JobControl* job = bg.job.get();
  QObject* context = &bg.context;
  if (busy_changed_) busy_changed_();
  bg.thread = std::jthread([this, work = std::move(work), job, context, generation] {
    Finish finish;
    std::exception_ptr error;
    bool cancelled = false;
    // An exception leaving a thread function ends the program, so each one is caught here and
    // carried to the window's thread.
    try {
      finish = work(*job);
    } catch (const Cancelled&) {
      cancelled = true;
    } catch (...) {
      error = std::current_exception();
    }
    // The tool outlives this post: its destructor joins this thread first.
    QMetaObject::invokeMethod(
        context,
        [this, generation, finish = std::move(finish), error, cancelled]() mutable {
          finish_background(generation, std::move(finish), error, cancelled);
        },
        Qt::QueuedConnection);
  });
}

void BaseTool::finish_background(std::uint64_t generation, Finish finish, std::exception_ptr error,
                                 bool cancelled) {
  Background& bg = *background_;
  // Example: stop_background raises generation from 4 to 5, so a queued result tagged 4 does
  // nothing here.
  if (generation != bg.generation || !bg.running) return;
  if (bg.thread.joinable()) bg.thread.join();  // it has posted its last word
  // The stop request counts too: a cancel may come after the work completed but before this call,
  // and the result must then not appear.
  const bool stopped = cancelled || bg.stop.stop_requested();
  // Cleared before finish runs, so finish may itself start the next run.
  bg.running = false;
  bg.show_timer.stop();
  bg.tick_timer.stop();
  if (bg.strip) ui::set_packed(bg.strip, false);
  for (const auto& b : bg.disabled) {
    if (b) b->setEnabled(true);
  }
  bg.disabled.clear();
  frame->unsetCursor();
  bg.job.reset();
  if (busy_changed_) busy_changed_();
  if (stopped) return;
  if (error) {
    show_failure(error);
    return;
  }
  if (!finish) return;
  try {
    finish();
  } catch (...) {
    show_failure(std::current_exception());
  }
}

bool BaseTool::busy() const { return background_ && background_->running; }

// Only asks the worker to stop. The strip goes at once, but the buttons stay locked and busy()
// stays true until finish_background runs.
void BaseTool::cancel_run() {
  if (!busy()) return;
  background_->stop.request_stop();
  background_->show_timer.stop();
  background_->tick_timer.stop();
  if (background_->strip) ui::set_packed(background_->strip, false);
}

// Cancels and waits, so that no run is active on return; the Finish of the stopped run is never
// called.
void BaseTool::stop_background() {
  if (!background_) return;
  cancel_run();
  if (background_->thread.joinable()) background_->thread.join();
  ++background_->generation;  // drops the result it may have posted
  // The worker has ended but finish_background will now ignore its result, so its clean-up is done
  // here.
  if (background_->running) {
    background_->running = false;
    for (const auto& b : background_->disabled) {
      if (b) b->setEnabled(true);
    }
    background_->disabled.clear();
    background_->job.reset();
    frame->unsetCursor();
    if (busy_changed_) busy_changed_();
  }
}

// Takes effect from the next run; a widget added during a run is not disabled by it.
void BaseTool::lock_while_busy(QWidget* w) {
  if (w != nullptr) busy_locked_.emplace_back(w);
}

// The pointer is good only until the run ends, so callers should not keep it.
const JobControl* BaseTool::running_job() const { return busy() ? background_->job.get() : nullptr; }

QWidget* BaseTool::progress_strip() const { return background_ ? background_->strip.data() : nullptr; }

// Must run on the window's thread: finish_background arrives through the events handled here, and
// so do any dialogs it shows.
void BaseTool::wait_idle(const std::function<void(const JobControl&)>& tick) {
  if (!busy()) return;
  QEventLoop loop;
  QTimer wake;
  // Wakes the waiting loop at least every 100 ms, so tick is called even when no other event
  // comes.
  wake.setInterval(100);
  QObject::connect(&wake, &QTimer::timeout, &loop, [&] {
    if (!busy()) {
      loop.quit();
    } else if (tick && running_job() != nullptr) {
      tick(*running_job());
    }
  });
  wake.start();
  while (busy()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace corvalen
