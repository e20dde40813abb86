// The process's own facts and the per-user folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zu::platform {

// Base of the per-user data folder: LOCALAPPDATA when it is set and valid
// Unicode, otherwise "." (the working folder).
std::filesystem::path local_app_data_base();

// The per-user temporary folder as the system reports it.
std::filesystem::path temp_directory();

// Full path of the running executable, when it can be determined.
std::optional<std::filesystem::path> own_executable_path();

std::uint32_t current_process_id();

// Whether a process with this id exists (a process we may not inspect counts
// as alive).
bool process_alive(std::uint32_t pid);

}  // namespace zu::platform
