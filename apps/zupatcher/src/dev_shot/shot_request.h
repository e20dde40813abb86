// The developer screenshot mode: switched on by ZUPATCHER_SHOT (the picture's
// path; present even when empty), with ZUPATCHER_SHOT_STATE naming the screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zu::dev_shot {

inline constexpr const char* default_state = "idle";

struct ShotRequest {
  std::filesystem::path path;
  std::string state = default_state;
};

// Read once at start-up. The state is "idle" when its variable is missing or
// not valid Unicode.
std::optional<ShotRequest> read_shot_request();

}  // namespace zu::dev_shot
