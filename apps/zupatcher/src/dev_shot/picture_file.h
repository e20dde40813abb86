// Writing the screenshot, in the format its file name's extension asks for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "zu/error.h"

namespace zu::dev_shot {

enum class PictureFormat { png, jpeg, bmp };

// By extension, case-insensitively: png; jpg or jpeg; bmp. None otherwise.
std::optional<PictureFormat> picture_format_for(const std::filesystem::path& path);

// 8-bit RGBA rows from the top, alpha kept where the format has it.
Status write_picture(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba);

// The line written to standard error when saving fails.
std::string save_failure_line(const Error& error);

}  // namespace zu::dev_shot
