/*
 * Counts frames and starts the time limit at the first frame without a picture. It asks for the
 * picture once, from the sixth frame on. An arrived picture takes precedence over the limit.
 */
#include "dev_shot/shot_bookkeeping.h"

namespace zu::dev_shot {

ShotStep ShotBookkeeping::end_of_frame(bool picture_arrived, Clock::time_point now) {
  ++frame_count_;
  if (picture_arrived) return ShotStep::save_and_close;
  if (!first_frame_) first_frame_ = now;
  if (now - *first_frame_ >= shot_time_limit) return ShotStep::give_up;
  if (!requested_ && frame_count_ >= 6) {
    requested_ = true;
    return ShotStep::request_picture;
  }
  return ShotStep::keep_going;
}

}  // namespace zu::dev_shot
