// Setting aside an archive that can no longer be parsed, so that a repair can
// build a new one in its place.
#pragma once

#include <filesystem>

#include "zu/error.h"

namespace zu {

// In a repair, an archive that exists but can no longer be parsed is moved
// aside as "<name>.damaged" (or "<name>.damaged.<n>" when that is taken) so a
// new one can receive the delivered entries. An archive that cannot be read
// or has an unknown version stays where it is.
Status set_aside_damaged_archive(const std::filesystem::path& archive);

}  // namespace zu
