// Which frames of a real run the capture mode keeps: the first settled frame
// drawn in each new phase, so a phase that lasts a few milliseconds (patching
// a small publication) is still caught, and the run ends at the first
// terminal phase. A frame is settled once the window has kept its size for
// `settle_frames` frames: right after the window opens or is resized, the
// drawable can still have its old size and the picture comes out torn.
// Pure: the window side saves and closes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/phase.h"
#include "widgets/geometry.h"

namespace zu::dev_shot {

inline constexpr std::chrono::seconds capture_time_limit{120};
inline constexpr std::uint32_t settle_frames = 4;

// What the launcher showed in the frame just drawn.
struct CaptureView {
  app::Phase phase;
  bool offline = false;
  std::string failure_detail;  // of a failed run
  ui::Vec2 size;               // the window's content size in that frame
};

struct CaptureStep {
  std::optional<std::string> picture;  // save this frame under this file name
  bool settling = false;               // ask for the next frame at once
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
  // (online), once taken, ends the run; an error, a cancelled run, a missing client or
  // an offline ready end it with a failure; so does the time limit, counted
  // from the first frame. Nothing more is asked once the run has ended.
  CaptureStep end_of_frame(const CaptureView& view, Clock::time_point now);
  [[nodiscard]] bool ended() const { return ended_; }
  // Counts a frame drawn before the launcher is made (so that its first
  // phase is taken at its first frame): `settling` until the window has
  // settled, then an empty step; the time limit applies here too.
  CaptureStep settle(ui::Vec2 size, Clock::time_point now);

 private:
  // Counts a frame of that size; true when the window has settled.
  bool count_size(ui::Vec2 size);
  // Ends the run with the time-limit failure once the limit has passed.
  std::optional<CaptureStep> time_limit(Clock::time_point now);

  std::optional<app::Phase> last_;
  std::optional<ui::Vec2> size_;
  std::uint32_t same_size_frames_ = 0;
  std::uint32_t taken_ = 0;
  std::optional<Clock::time_point> first_frame_;
  bool ended_ = false;
};

}  // namespace zu::dev_shot
