/*
 * Gathers the environment variables and home folder that decide where data and work files go, and
 * passes them to posix_data_base and posix_work_base, which make the choice. HOME is used only
 * when it begins with a root directory. Otherwise the effective user's password entry supplies the
 * home folder. former_data_base gives "." only while LOCALAPPDATA is unset, empty or not valid
 * UTF-8.
 */
#include "zu/platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "zu/platform/utf8.h"
#include "zu/platform/utf8_path.h"

namespace zu::platform {
namespace {

std::optional<std::filesystem::path> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
}

// HOME, or the account's home folder when HOME does not name one.
std::optional<std::filesystem::path> home_folder() {
  auto home = variable("HOME");
  if (home && home->has_root_directory()) return home;
  // Room for the entry's strings; an entry that does not fit makes getpwuid_r fail, and the home
  // folder is then unknown.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

PosixFolderVariables read_variables() {
  PosixFolderVariables vars;
  const char* local = std::getenv("LOCALAPPDATA");
  // LOCALAPPDATA counts only when it is valid UTF-8; otherwise local_app_data stays unset.
  if (local != nullptr && is_valid_utf8(local)) vars.local_app_data = path_from_utf8(local);
  vars.xdg_state_home = variable("XDG_STATE_HOME");
  vars.xdg_cache_home = variable("XDG_CACHE_HOME");
  vars.home = home_folder();
  return vars;
}

}  // namespace

std::filesystem::path local_app_data_base() { return posix_data_base(read_variables()); }

std::filesystem::path work_folder_base() { return posix_work_base(read_variables()); }

std::optional<std::filesystem::path> former_data_base() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local != nullptr && is_valid_utf8(local) && *local != '\0') return std::nullopt;
  return std::filesystem::path(".");
}

std::filesystem::path temp_directory() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  // temp_directory_path fails when TMPDIR names no folder; /tmp is used then.
  if (ec) return "/tmp";
  return dir;
}

}  // namespace zu::platform
