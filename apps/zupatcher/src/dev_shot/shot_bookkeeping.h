// What screenshot mode does at the end of each frame: count it, ask for the
// picture in the sixth frame (once), and save it when it has arrived. A
// picture that has not arrived `shot_time_limit` after the first frame never
// will (a window whose framebuffer has no size): the mode gives up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zu::dev_shot {

inline constexpr std::chrono::seconds shot_time_limit{10};

enum class ShotStep {
  keep_going,       // ask for the next frame
  request_picture,  // ask the window for a picture of this frame
  save_and_close,   // the picture is here: save it and close the window
  give_up,          // no picture in time: fail and close the window
};

class ShotBookkeeping {
 public:
  using Clock = std::chrono::steady_clock;

  ShotStep end_of_frame(bool picture_arrived, Clock::time_point now);
  [[nodiscard]] std::uint32_t frame_count() const { return frame_count_; }
  [[nodiscard]] bool requested() const { return requested_; }

 private:
  std::uint32_t frame_count_ = 0;
  bool requested_ = false;
  std::optional<Clock::time_point> first_frame_;
};

// The error of a screenshot that gave up.
inline constexpr std::string_view shot_timeout_text =
    "no se pudo tomar la captura: la ventana sigue sin tamaño tras 10 s";

}  // namespace zu::dev_shot
