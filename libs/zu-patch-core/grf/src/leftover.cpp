/*
 * Deletes an archive's leftover temporary copy, using symlink_status so that a link is removed
 * itself rather than followed.
 */
#include "leftover.h"

#include <system_error>

#include "zu/grf.h"
#include "zu/platform/file_system.h"

namespace zu {

void remove_cut_short_copy(const std::filesystem::path& archive) {
  const auto copy = atomic_temp_path(archive);
  std::error_code ec;
  const auto status = platform::file_system::symlink_status(copy, ec);
  // A failed status call, like any type other than a file or a link, leaves the path untouched.
  if (ec) return;
  const auto type = status.type();
  if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::symlink) return;
  platform::file_system::remove(copy, ec);
}

}  // namespace zu
