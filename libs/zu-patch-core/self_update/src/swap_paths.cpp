/*
 * Derives the download and moved-aside paths from the executable's path. It also holds the two
 * start-up repairs that work on them: putting back a launcher left aside and deleting a leftover
 * one.
 */
#include <system_error>

#include "zu/platform/file.h"
#include "zu/platform/file_system.h"
#include "zu/self_update.h"

namespace zu {

std::filesystem::path new_executable_path(const std::filesystem::path& executable) {
  // replace_extension swaps only the last extension: launcher.exe gives launcher.exe.new, and a
  // bare "launcher" gives launcher.exe.new too.
  return std::filesystem::path(executable).replace_extension("exe.new");
}

std::filesystem::path old_executable_path(const std::filesystem::path& executable) {
  return std::filesystem::path(executable).replace_extension("exe.old");
}

void remove_self_update_leftover(const std::filesystem::path& executable) {
  const auto old = old_executable_path(executable);
  std::error_code ec;
  // symlink_status looks at the link itself, so a link by that name is removed rather than its
  // target.
  const auto status = platform::file_system::symlink_status(old, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return;
  // std::filesystem::remove would also delete an empty folder.
  if (status.type() == std::filesystem::file_type::directory) return;
  platform::file_system::remove(old, ec);
}

bool restore_interrupted_self_update(const std::filesystem::path& executable) {
  std::error_code ec;
  const auto current = platform::file_system::symlink_status(executable, ec);
  // Anything there, or an error that tells nothing (no access): leave it.
  if (current.type() != std::filesystem::file_type::not_found) return false;
  const auto old = old_executable_path(executable);
  const auto aside = platform::file_system::symlink_status(old, ec);
  if (ec || aside.type() != std::filesystem::file_type::regular) return false;
  // replace_file returns an empty error code on success, hence the negation.
  return !platform::replace_file(old, executable);
}

}  // namespace zu
