// The per-user folders the programs place their data and downloads under.
// Found once at start by the programs; the engine takes the folders as
// inputs.
#pragma once

#include <filesystem>
#include <optional>

namespace zu::platform {

// Base of the per-user data folder (state and settings). Windows:
// LOCALAPPDATA when it is set and valid Unicode, otherwise "." (the working
// folder). POSIX: LOCALAPPDATA likewise, otherwise the user's state folder
// (posix_data_base); empty when no home folder is known.
std::filesystem::path local_app_data_base();

// Base of the per-user work folder (downloads and staged content). Windows:
// the per-user temporary folder. POSIX: the user's cache folder
// (posix_work_base), never the shared temporary folder; empty when no home
// folder is known.
std::filesystem::path work_folder_base();

// The base the data folder had before it moved to the user's state folder:
// "." on POSIX without LOCALAPPDATA, where a record found there is moved
// once; nothing elsewhere.
std::optional<std::filesystem::path> former_data_base();

// The per-user temporary folder as the system reports it.
std::filesystem::path temp_directory();

// The environment the POSIX bases are chosen from. Only absolute values
// count (a relative XDG value is ignored, as the XDG rules say); `home` is
// HOME, or the account's home folder when HOME is unset or relative.
struct PosixFolderVariables {
  std::optional<std::filesystem::path> local_app_data;  // only when valid Unicode
  std::optional<std::filesystem::path> xdg_state_home;
  std::optional<std::filesystem::path> xdg_cache_home;
  std::optional<std::filesystem::path> home;
};

// LOCALAPPDATA, else XDG_STATE_HOME, else <home>/.local/state; empty without
// any of them.
std::filesystem::path posix_data_base(const PosixFolderVariables& vars);
// XDG_CACHE_HOME, else <home>/.cache; empty without either.
std::filesystem::path posix_work_base(const PosixFolderVariables& vars);

}  // namespace zu::platform
