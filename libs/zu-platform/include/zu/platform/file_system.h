// The file-system queries and changes the patch engine makes on the game
// folder, with std::filesystem's meaning and error reporting. On POSIX they
// are std::filesystem's own. On Windows they are Win32 calls given long paths
// in the extended-length form: this toolchain's standard library passes paths
// to the C runtime as they are, which refuses them past MAX_PATH.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace zu::platform::file_system {

// What `path` leads to, links followed. A missing path is
// file_type::not_found with `ec` set, as std::filesystem::status.
std::filesystem::file_status status(const std::filesystem::path& path, std::error_code& ec);
// The same without following a link at `path` itself (on Windows, a symbolic
// link or junction is file_type::symlink).
std::filesystem::file_status symlink_status(const std::filesystem::path& path, std::error_code& ec);
// Whether `path` leads to anything; a missing path is not an error.
bool exists(const std::filesystem::path& path, std::error_code& ec);
std::uintmax_t file_size(const std::filesystem::path& path, std::error_code& ec);
// Deletes a file, a link or an empty folder; false when nothing was there.
bool remove(const std::filesystem::path& path, std::error_code& ec);
// Creates `path` and its missing parents; false when it already was a folder.
bool create_directories(const std::filesystem::path& path, std::error_code& ec);
// Copies the content of `from` over `to`, replacing it when it exists.
bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec);

}  // namespace zu::platform::file_system
