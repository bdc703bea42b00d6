// What a long run on a worker thread shares with the window: a stop request
// it checks between blocks of work, and how far it has got (in bytes of the
// file read, or any unit the run chooses). Widget-free: readers take a
// JobControl* and run the same whether a window, the runner or a test
// started them.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <stop_token>

#include "core/export.h"

namespace corvalen {

// Thrown by JobControl::check() once a stop was requested: the run ends
// without a result and without a message.
class CORVALEN_API Cancelled : public std::exception {
 public:
  const char* what() const noexcept override;
};

class CORVALEN_API JobControl {
 public:
  // A job that is never asked to stop.
  JobControl() = default;
  explicit JobControl(std::stop_token stop) : stop_(std::move(stop)) {}
  // A part of a larger job (one of several files): stops with the parent,
  // and its progress adds to the parent's.
  explicit JobControl(JobControl& parent) : stop_(parent.stop_), parent_(&parent) {}
  JobControl(const JobControl&) = delete;
  JobControl& operator=(const JobControl&) = delete;

  bool stop_requested() const { return stop_.stop_requested(); }
  // Throws Cancelled when a stop was requested.
  void check() const {
    if (stop_requested()) throw Cancelled();
  }

  // Progress: done out of total. A part's totals and steps add to its parent's.
  void add_total(std::uint64_t amount);
  void set_done(std::uint64_t done);
  std::uint64_t done() const { return done_.load(std::memory_order_relaxed); }
  std::uint64_t total() const { return total_.load(std::memory_order_relaxed); }
  // done / total within 0..1; 0 while the total is unknown.
  double fraction() const;

 private:
  void add_done(std::uint64_t delta);

  std::stop_token stop_;
  JobControl* parent_ = nullptr;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::uint64_t> total_{0};
};

// Calls job->check() and job->set_done(done) when job is not null: the step a
// reader takes between blocks.
inline void job_step(JobControl* job, std::uint64_t done) {
  if (job != nullptr) {
    job->check();
    job->set_done(done);
  }
}

}  // namespace corvalen
