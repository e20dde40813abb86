// Signing key files: the 32-byte Ed25519 seed as 64 lowercase hex digits and
// a line feed, readable by its owner only. The key is never printed.
#pragma once

#include <filesystem>

#include "zu/error.h"
#include "zu/signature.h"

namespace zupatch {

// Refuses a file that group or others may read, and any other layout.
zu::Result<zu::SigningSeed> load_signing_key(const std::filesystem::path& path);

}  // namespace zupatch
