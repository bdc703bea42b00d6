/*
 * Counts progress with relaxed atomics and hands each change to the parent as well, so a job's
 * figures include those of its parts.
 */
#include "core/job.h"

#include <algorithm>

namespace corvalen {

const char* Cancelled::what() const noexcept { return "cancelled"; }

void JobControl::add_total(std::uint64_t amount) {
  total_.fetch_add(amount, std::memory_order_relaxed);
  if (parent_ != nullptr) parent_->add_total(amount);
}

void JobControl::add_done(std::uint64_t delta) {
  done_.fetch_add(delta, std::memory_order_relaxed);
  if (parent_ != nullptr) parent_->add_done(delta);
}

// The parent gets the difference alone: from 100 back to 40 it adds 2^64 - 60, which takes 60 off.
void JobControl::set_done(std::uint64_t done) {
  // Unsigned wrap-around turns a step back into a subtraction.
  const std::uint64_t before = done_.exchange(done, std::memory_order_relaxed);
  if (parent_ != nullptr) parent_->add_done(done - before);
}

double JobControl::fraction() const {
  const std::uint64_t t = total();
  if (t == 0) return 0.0;
  return std::clamp(static_cast<double>(done()) / static_cast<double>(t), 0.0, 1.0);
}

}  // namespace corvalen
