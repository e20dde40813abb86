// The options the window opens with, and the rules that compute them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dev_shot/shot_request.h"
#include "widgets/geometry.h"

namespace zu::ui {

inline constexpr Vec2 screenshot_position{-10000, -10000};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // row by row from the top
};

struct WindowOptions {
  std::string title;
  std::string app_name;  // given to the desktop as the window's class
  std::optional<Picture> icon;
  std::optional<Vec2> position;  // none: the platform places the window
  std::array<std::uint32_t, 2> window_size{};
  Vec2 minimum_size;  // the smallest inner size, which the window opens at
  std::optional<dev_shot::ShotRequest> shot;
};

// Screenshot mode: off screen; otherwise the saved position when there is
// one; otherwise none.
std::optional<Vec2> initial_position(bool screenshot, const std::optional<std::array<float, 2>>& saved);

// window_size when both numbers are non-zero, otherwise the picture's size
// scaled down (never up) to a width of at most 1280.
Vec2 initial_inner_size(std::array<std::uint32_t, 2> window_size, int picture_width, int picture_height);

}  // namespace zu::ui
