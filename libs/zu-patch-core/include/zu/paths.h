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
// (drive letters, UNC and device prefixes, leading separators) and "..".
Result<std::string> sanitize_relative_path(std::string_view path);

// The native relative path for a sanitised text (backslashes become the
// platform's separator, so no file name on disk holds a backslash).
std::filesystem::path native_relative_path(std::string_view sanitized);

// Joins a relative path text to the game folder, creating the parent folders,
// and refuses a result whose real parent folder lies outside the game folder.
Result<std::filesystem::path> resolve_in_game_dir(const std::filesystem::path& game_dir, std::string_view path);

// Joins a download path to a base URL (a full http(s) URL passes unchanged),
// percent-encoding every byte except ASCII letters, digits and "-._~/".
std::string join_url(std::string_view base, std::string_view path);

}  // namespace zu
