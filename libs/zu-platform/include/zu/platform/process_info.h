// Facts about processes: the running executable, its id, and whether
// another process is alive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zu::platform {

// Full path of the running executable, when it can be determined.
std::optional<std::filesystem::path> own_executable_path();

std::uint32_t current_process_id();

// Whether a process with this id exists (a process we may not inspect counts
// as alive).
bool process_alive(std::uint32_t pid);

}  // namespace zu::platform
