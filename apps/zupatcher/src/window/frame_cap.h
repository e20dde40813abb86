// The clock's cap on the frame rate. Vsync alone does not pace an animating
// window: a driver may ignore the swap interval (vsync forced off in its
// panel, remote desktop, virtual machines, Xvfb) and the window then draws
// as fast as it can. Frames keep to a grid of one interval so that waits that
// wake late (timer granularity) do not lower the rate, and a frame that comes
// long after the last one restarts the grid rather than catching up in a burst.
#pragma once

#include <chrono>
#include <optional>

namespace zu::ui {

inline constexpr std::chrono::nanoseconds frame_interval_60hz{1'000'000'000 / 60};

class FrameCap {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameCap(Clock::duration interval = frame_interval_60hz) : interval_(interval) {}

  // A frame starts at `now`.
  void frame_started(Clock::time_point now);

  // The earliest time the next frame may start: none before the first frame.
  [[nodiscard]] std::optional<Clock::time_point> earliest_next() const { return next_; }

 private:
  Clock::duration interval_;
  std::optional<Clock::time_point> next_;
};

}  // namespace zu::ui
