// Windows refuses most paths past MAX_PATH unless they are written in the
// extended-length form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which
// the system passes on without parsing it. Pure text work, compiled on every
// system so that its rules are tested everywhere; the Win32 file calls use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zu::platform {

// From this length on a path is given the extended form. Folder creation
// stops at MAX_PATH - 12 (room for an 8.3 name) and the other calls at
// MAX_PATH (260, the terminating NUL included), so the lower bound covers
// both.
inline constexpr std::size_t long_path_threshold = 248;

// The form of `path` every Win32 file call can take:
// - a fully qualified drive path ("C:\...") or UNC path ("\\server\share\...")
//   of at least `long_path_threshold` characters, once its forward slashes
//   are backslashes, repeated separators folded and "." and ".." steps
//   resolved (".." stops at the drive's root or the share), becomes
//   "\\?\C:\..." or "\\?\UNC\server\share\...", since the extended form turns
//   that parsing off; one that is that long only as written is returned
//   resolved, without the prefix;
// - a path already in the extended or device form ("\\?\", "\\.\", "\??\"),
//   a relative, drive-relative ("C:dir") or rooted ("\dir") path, and any
//   shorter path are returned unchanged: the system parses those itself.
std::wstring long_path_form(std::wstring_view path);

}  // namespace zu::platform
