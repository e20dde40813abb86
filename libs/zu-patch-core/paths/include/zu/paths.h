// Safe paths: every relative path from outside (manifest, bundle, build
// configuration) becomes a real path under the game folder only through these
// routines. Windows' path rules apply on every platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zu/error.h"

namespace zu {

// Returns the text with every "/" replaced by "\"; refuses absolute paths
// (drive letters, UNC and device prefixes, leading separators) and "..", and
// what a Windows file system would misread: NUL bytes, device names (CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension, any case), a
// colon anywhere, a name ending in a dot or a space, an empty path and a
// trailing separator.
Result<std::string> sanitize_relative_path(std::string_view path);

// The part of a bundle or raw name from the manifest that names a file below
// the base URL and, as the same text, below the work folder: leading slashes
// dropped ("/b/x.zpk" and "b/x.zpk" are one file); of a full http(s) URL, its
// path after the host without query or fragment.
std::string_view download_relative_name(std::string_view name);

// The sanitised local staging name of a bundle or raw name:
// sanitize_relative_path of download_relative_name.
Result<std::string> sanitize_download_name(std::string_view name);

// The native relative path for a sanitised text (backslashes become the
// platform's separator, so no file name on disk holds a backslash).
std::filesystem::path native_relative_path(std::string_view sanitized);

// Joins a relative path text to the game folder, creating the parent folders,
// and refuses a result whose real parent folder lies outside the game folder.
// Folders that already exist are checked before any is created, so a link
// leading out never gets folders made through it.
Result<std::filesystem::path> resolve_in_game_dir(const std::filesystem::path& game_dir, std::string_view path);

// Joins a download path to a base URL (a full http(s) URL passes unchanged,
// otherwise download_relative_name of the path is used), percent-encoding every byte except ASCII letters, digits and
// "-._~/".
std::string join_url(std::string_view base, std::string_view path);

}  // namespace zu
