// What screenshot mode does at the end of each frame: count it, ask for the
// picture in the sixth frame (once), and save it when it has arrived.
#pragma once

#include <cstdint>

namespace zu::dev_shot {

enum class ShotStep {
  keep_going,       // ask for the next frame
  request_picture,  // ask the window for a picture of this frame
  save_and_close,   // the picture is here: save it and close the window
};

class ShotBookkeeping {
 public:
  ShotStep end_of_frame(bool picture_arrived);
  [[nodiscard]] std::uint32_t frame_count() const { return frame_count_; }
  [[nodiscard]] bool requested() const { return requested_; }

 private:
  std::uint32_t frame_count_ = 0;
  bool requested_ = false;
};

}  // namespace zu::dev_shot
