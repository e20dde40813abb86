/*
 * Gives a regular file's size and last-write time as a stamp, or nothing when the path cannot be
 * queried or names a folder. The time stays in raw FILETIME 100-nanosecond ticks.
 */
#include "zu/platform/file_stamp.h"

#include <windows.h>

#include "wide.h"

namespace zu::platform {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win32::file_call_path(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  const auto high = [](DWORD hi, DWORD lo) { return (static_cast<std::uint64_t>(hi) << 32) | lo; };
  return FileStamp{
      high(data.nFileSizeHigh, data.nFileSizeLow),
      static_cast<std::int64_t>(high(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace zu::platform
