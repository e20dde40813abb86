// The per-user folders the programs place their data and downloads under.
// Found once at start by the programs; the engine takes the folders as
// inputs.
#pragma once

#include <filesystem>

namespace zu::platform {

// Base of the per-user data folder: LOCALAPPDATA when it is set and valid
// Unicode, otherwise "." (the working folder).
std::filesystem::path local_app_data_base();

// The per-user temporary folder as the system reports it.
std::filesystem::path temp_directory();

}  // namespace zu::platform
