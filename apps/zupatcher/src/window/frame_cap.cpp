#include "window/frame_cap.h"

namespace zu::ui {

void FrameCap::frame_started(Clock::time_point now) {
  // On the grid while the frame started within one interval of its slot;
  // otherwise the grid starts again from this frame.
  if (next_ && now < *next_ + interval_) {
    next_ = (now < *next_ ? now : *next_) + interval_;
  } else {
    next_ = now + interval_;
  }
}

}  // namespace zu::ui
