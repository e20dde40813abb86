// Which frames of a real run the capture mode keeps: the first frame drawn in
// each new phase, so a phase that lasts a few milliseconds (patching a small
// publication) is still caught, and the run ends at the first terminal
// phase. Pure: the window side saves and closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/phase.h"

namespace zu::dev_shot {

inline constexpr std::chrono::seconds capture_time_limit{120};

// What the launcher showed in the frame just drawn.
struct CaptureView {
  app::Phase phase;
  bool offline = false;
  std::string failure_detail;  // of a failed run
};

struct CaptureStep {
  std::optional<std::string> picture;  // save this frame under this file name
  bool close = false;                  // the run is over: close the window
  std::optional<std::string> failure;  // the run did not end ready and online
};

// "checking", "patching", "repairing", "ready", "error", "cancelled",
// "missing", "self-update".
std::string_view phase_picture_name(app::Phase phase);

class CapturePlan {
 public:
  using Clock = std::chrono::steady_clock;

  // Pictures are numbered in the order taken: "01-checking.png", … Ready
  // (online) ends the run; an error, a cancelled run, a missing client or
  // an offline ready end it with a failure; so does the time limit, counted
  // from the first frame. Nothing more is asked once the run has ended.
  CaptureStep end_of_frame(const CaptureView& view, Clock::time_point now);
  [[nodiscard]] bool ended() const { return ended_; }

 private:
  std::optional<app::Phase> last_;
  std::uint32_t taken_ = 0;
  std::optional<Clock::time_point> first_frame_;
  bool ended_ = false;
};

}  // namespace zu::dev_shot
