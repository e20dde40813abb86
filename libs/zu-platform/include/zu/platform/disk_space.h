// Free space of the volume that holds a folder, as the calling user may use
// it (quotas and reserved blocks already taken off).
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace zu::platform {

// `folder` must exist. On error `free_bytes` is left unchanged.
std::error_code free_disk_space(const std::filesystem::path& folder, std::uint64_t& free_bytes);

}  // namespace zu::platform
