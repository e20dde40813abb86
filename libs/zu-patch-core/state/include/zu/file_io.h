// Whole-file reads and writes used by the small records (state, settings).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "zu/error.h"

namespace zu {

// Reads the whole file; the error is the file system's message.
Result<std::string> read_file_text(const std::filesystem::path& path);

// Writes `content` to a temporary file beside `path`, flushes it to stable
// storage and renames it over `path`. On failure the old file is untouched
// and the temporary file is removed.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace zu
