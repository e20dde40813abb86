// The log target of the download module's messages.
#pragma once

#include <string_view>

namespace zu {

inline constexpr std::string_view download_log_target = "zu_patch_core::download";

}  // namespace zu
