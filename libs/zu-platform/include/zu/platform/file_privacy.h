// Whether a file (a private key) can be read by anyone but its owner.
#pragma once

#include <filesystem>
#include <system_error>

namespace zu::platform {

// POSIX: the group or others read bit. Windows: an allow entry of the file's
// access list that grants reading to Everyone, Authenticated Users or Users.
std::error_code readable_by_others(const std::filesystem::path& path, bool& readable);

}  // namespace zu::platform
