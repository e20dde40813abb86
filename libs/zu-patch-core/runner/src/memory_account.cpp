/*
 * Tracks bytes taken from a budget by several threads under one mutex, keeping the highest total
 * seen. hold() and release() adjust it at once; take() blocks until the bytes fit or no other work
 * runs, and release() or finish() wake waiters.
 */
#include "memory_account.h"

#include <algorithm>

namespace zu {

void MemoryAccount::hold(std::uint64_t bytes) {
  const std::lock_guard lock(mutex_);
  taken_ += bytes;
  peak_ = std::max(peak_, taken_);
}

void MemoryAccount::release(std::uint64_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    taken_ -= std::min(bytes, taken_);
  }
  freed_.notify_all();
}

void MemoryAccount::take(std::uint64_t bytes) {
  std::unique_lock lock(mutex_);
  // Testing bytes <= budget_ first keeps budget_ - bytes from wrapping. With budget 100 and 70
  // taken, 40 bytes wait until another take() finishes.
  freed_.wait(lock, [&] { return working_ == 0 || (bytes <= budget_ && taken_ <= budget_ - bytes); });
  ++working_;
  taken_ += bytes;
  peak_ = std::max(peak_, taken_);
}

void MemoryAccount::finish(std::uint64_t returned) {
  {
    const std::lock_guard lock(mutex_);
    if (working_ > 0) --working_;
    taken_ -= std::min(returned, taken_);
  }
  freed_.notify_all();
}

std::uint64_t MemoryAccount::taken() const {
  const std::lock_guard lock(mutex_);
  return taken_;
}

std::uint64_t MemoryAccount::peak() const {
  const std::lock_guard lock(mutex_);
  return peak_;
}

}  // namespace zu
