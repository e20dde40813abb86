/*
 * Reads the screenshot request from the environment. The state variable is read only when the path
 * variable is present.
 */
#include "dev_shot/shot_request.h"

#include "zu/platform/environment_variables.h"

namespace zu::dev_shot {

std::optional<ShotRequest> read_shot_request() {
  auto path = platform::environment_path("ZUPATCHER_SHOT");
  if (!path) return std::nullopt;
  return ShotRequest{std::move(*path), platform::environment_text("ZUPATCHER_SHOT_STATE").value_or(default_state)};
}

}  // namespace zu::dev_shot
