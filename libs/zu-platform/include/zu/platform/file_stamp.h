// A file's size and last modification time at the system's own resolution
// (nanoseconds on POSIX, 100 ns on Windows). The C++ library of the Windows
// build reads whole seconds only, too coarse to tell a file rewritten in the
// same second from the one seen before.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zu::platform {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's units since its epoch; only compared for equality
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a regular file (links followed), or nothing when there is no
// such file or it cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

}  // namespace zu::platform
