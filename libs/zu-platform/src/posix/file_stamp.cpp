/*
 * Identifies a regular file's version by its size and its modification time in nanoseconds since
 * the epoch; anything else, or a failed stat, gives no stamp.
 */
#include "zu/platform/file_stamp.h"

#include <sys/stat.h>

namespace zu::platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  constexpr std::int64_t ns_per_second = 1'000'000'000;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * ns_per_second + st.st_mtim.tv_nsec};
}

}  // namespace zu::platform
