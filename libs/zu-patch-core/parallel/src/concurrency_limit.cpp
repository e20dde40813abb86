/*
 * A mutex-guarded count of free slots: acquire waits for one, and each Slot's destructor gives it
 * back.
 */
#include "zu/concurrency_limit.h"

#include <algorithm>

namespace zu {

// Zero becomes one slot; with none, acquire would wait forever.
ConcurrencyLimit::ConcurrencyLimit(std::size_t slots) : free_(std::max<std::size_t>(slots, 1)) {}

ConcurrencyLimit::Slot ConcurrencyLimit::acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return free_ > 0; });
  --free_;
  return Slot(this);
}

void ConcurrencyLimit::release() {
  {
    const std::lock_guard lock(mutex_);
    ++free_;
  }
  freed_.notify_one();
}

ConcurrencyLimit::Slot::~Slot() {
  if (owner_ != nullptr) owner_->release();
}

}  // namespace zu
