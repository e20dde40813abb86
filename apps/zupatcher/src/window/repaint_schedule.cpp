/*
 * Tracks when the next frame is due, using an atomic flag for immediate requests and the earliest
 * pending deadline.
 */
#include "window/repaint_schedule.h"

namespace zu::ui {

void RepaintSchedule::request_after(Clock::time_point now, std::chrono::milliseconds delay) {
  const auto at = now + delay;
  // Only the earliest deadline is kept: requests of 100 ms and then 30 ms leave now + 30 ms.
  if (!deadline_ || at < *deadline_) deadline_ = at;
}

void RepaintSchedule::frame_started() {
  immediate_.store(false, std::memory_order_release);
  deadline_.reset();
}

std::optional<RepaintSchedule::Clock::duration> RepaintSchedule::wait_time(Clock::time_point now) const {
  if (immediate_.load(std::memory_order_acquire)) return Clock::duration::zero();
  if (!deadline_) return std::nullopt;
  if (*deadline_ <= now) return Clock::duration::zero();
  return *deadline_ - now;
}

}  // namespace zu::ui
