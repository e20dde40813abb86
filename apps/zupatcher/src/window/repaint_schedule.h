// When the next frame is due. Requests with a delay come from the UI thread
// while a frame is built; immediate requests may come from any thread. A
// frame satisfies every request made before it started.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

namespace zu::ui {

class RepaintSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // UI thread: a frame no later than now + delay.
  void request_after(Clock::time_point now, std::chrono::milliseconds delay);
  // Any thread: a frame at once.
  void request_now() { immediate_.store(true, std::memory_order_release); }

  // A frame starts: every pending request is met by it.
  void frame_started();

  // How long the loop may wait from `now`: zero when a frame is due, none
  // when nothing is pending (wait for input).
  [[nodiscard]] std::optional<Clock::duration> wait_time(Clock::time_point now) const;

 private:
  std::atomic<bool> immediate_{false};
  std::optional<Clock::time_point> deadline_;
};

}  // namespace zu::ui
