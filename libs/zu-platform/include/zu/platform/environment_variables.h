// Reading single environment variables in the two forms the programs need.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zu::platform {

// The value as an operating-system string turned into a path; present even
// when the value is empty. nullopt only when the variable is not set.
std::optional<std::filesystem::path> environment_path(std::string_view name);

// The value as UTF-8 text; nullopt when the variable is not set or its value
// is not valid Unicode.
std::optional<std::string> environment_text(std::string_view name);

// Whether the variable is set to a non-empty value (NO_COLOR and the like).
inline bool environment_flag(std::string_view name) {
  const auto value = environment_path(name);
  return value && !value->empty();
}

}  // namespace zu::platform
