// Whether a file (a private key) can be read by anyone but its owner.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace zu::platform {

// POSIX: the group or others read bit. Windows: an allow entry of the file's
// access list that grants reading to Everyone, Authenticated Users or Users.
std::error_code readable_by_others(const std::filesystem::path& path, bool& readable);

}  // namespace zu::platform

namespace zu::platform {

// Creates `path` readable and writable by its owner only (POSIX mode 0600;
// Windows: an access list granting the owner alone) and writes `bytes` to it.
// Never replaces anything: an existing name fails with errc::file_exists.
std::error_code write_private_file_new(const std::filesystem::path& path, std::string_view bytes);

}  // namespace zu::platform
