// The launcher replacing its own executable with a newer release, and the
// clean-up of what such a swap leaves behind.
#pragma once

#include <filesystem>

namespace zu {

// The executable's path with its extension replaced: launcher.exe gives
// launcher.exe.new (the download) and launcher.exe.old (the moved-aside
// executable, which a running program cannot delete itself).
std::filesystem::path new_executable_path(const std::filesystem::path& executable);
std::filesystem::path old_executable_path(const std::filesystem::path& executable);

// Deletes the executable left aside by the previous self-update. Only a file
// is deleted (a folder of that name stays); every failure is ignored, since
// a leftover file harms nothing and start-up must go on.
void remove_self_update_leftover(const std::filesystem::path& executable);

}  // namespace zu
