// When two relative paths name one item of the game folder: a loose file as
// Windows compares file names, a GRF entry as its archive compares entry
// names. Pure: nothing here touches a file.
#pragma once

#include <string>
#include <string_view>

#include "zu/manifest.h"

namespace zu {

// The path with "." steps and empty components (repeated separators)
// dropped and backslashes between the rest: "./a//b" and "a\b" are one path.
std::string resolved_relative_path(std::string_view path);

// The key of a loose file: the resolved path with each letter of the Basic
// Multilingual Plane folded to one case, as Windows compares file names
// (code point by code point; characters beyond that plane compare as they are).
std::string loose_file_key(std::string_view path);

// The key of a GRF entry: the resolved path as its archive names entries
// (forward slashes, the full Unicode lower-casing).
std::string grf_entry_key(std::string_view path);

// The key of the item a manifest file (or a bundle entry that claims to be
// one) writes: its kind, its archive (`target_grf`, or `default_grf` when it
// names none) folded as a loose file, and its path folded as that target
// compares names. Equal keys: the same file or entry on the player's disk.
std::string target_key(FileTarget target, const std::optional<std::string>& target_grf, std::string_view default_grf,
                       std::string_view path);
std::string target_key(const ManifestFile& file, std::string_view default_grf);

}  // namespace zu
