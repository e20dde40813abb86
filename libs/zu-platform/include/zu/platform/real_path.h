// Where an existing file or folder really is.
#pragma once

#include <filesystem>
#include <system_error>

namespace zu::platform {

// The absolute path of an existing file or folder with every link on the way
// resolved (on Windows also junctions and other name-surrogate reparse
// points), as the system itself resolves it when the path is opened. Sets
// `ec` when the path does not exist or cannot be opened.
std::filesystem::path real_path(const std::filesystem::path& path, std::error_code& ec);

}  // namespace zu::platform
