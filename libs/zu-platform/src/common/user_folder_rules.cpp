#include "zu/platform/user_folders.h"

namespace zu::platform {
namespace {

// Set, non-empty and absolute (a root directory: "/..." in the POSIX sense).
bool usable(const std::optional<std::filesystem::path>& value) {
  return value && !value->empty() && value->has_root_directory();
}

}  // namespace

std::filesystem::path posix_data_base(const PosixFolderVariables& vars) {
  // LOCALAPPDATA counts even when relative: a player or a test that sets it
  // chose that folder on purpose.
  if (vars.local_app_data && !vars.local_app_data->empty()) return *vars.local_app_data;
  if (usable(vars.xdg_state_home)) return *vars.xdg_state_home;
  if (usable(vars.home)) return *vars.home / ".local" / "state";
  return {};
}

std::filesystem::path posix_work_base(const PosixFolderVariables& vars) {
  if (usable(vars.xdg_cache_home)) return *vars.xdg_cache_home;
  if (usable(vars.home)) return *vars.home / ".cache";
  return {};
}

}  // namespace zu::platform
