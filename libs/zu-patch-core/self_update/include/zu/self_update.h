// The launcher replacing its own executable with a newer release, and the
// clean-up of what such a swap leaves behind.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "zu/error.h"
#include "zu/http.h"
#include "zu/manifest.h"
#include "zu/progress.h"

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

// Puts the moved-aside executable back when the executable's path is empty:
// where a running program's file cannot be replaced (Windows), the swap moves
// it aside before the new one is moved in, and a launcher killed between the
// two renames leaves only old_executable_path (the launcher that ran, whole)
// and new_executable_path. The old one is put back rather than the new one,
// whose hash was perhaps never checked; it offers the update again. True when
// it was put back. Runs before remove_self_update_leftover(), which would
// delete the only launcher left.
bool restore_interrupted_self_update(const std::filesystem::path& executable);

// Renames `from` to `to`, replacing `to`. Tests pass their own to make one
// step of the swap fail; empty means platform::replace_file.
using FileMover = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Downloads `release` (its URL joined to `base_url` unless already a full
// URL) to new_executable_path(executable), verifies its hash and swaps it in:
// the running executable goes to old_executable_path, the new one takes its
// place. Returns the executable to start. Errors: the downloader's; "leer
// launcher descargado", "hash del launcher descargado no coincide" (the new
// file deleted), "apartar launcher actual" and "colocar launcher nuevo" (the
// running executable moved back first) over the cause. A copy of the running
// executable is kept at old_executable_path, then the new one is renamed
// over it; only where that rename is refused (the file of a running program,
// on Windows) is the running executable moved aside, leaving its path empty
// for the instant between two renames.
Result<std::filesystem::path> self_update(HttpClient& client, std::string_view base_url, const PatcherRelease& release,
                                          const std::filesystem::path& executable, ProgressSink& sink,
                                          const FileMover& move = {});

}  // namespace zu
