// The player's preferences kept between runs ("launcher.json"): language,
// particles and the window position. Reading never fails (any problem gives
// the defaults) and writing failures are ignored: preferences are not worth
// interrupting the player for.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "texts/language.h"

namespace zu::app {

struct LauncherSettings {
  Language lang = Language::es;
  bool particles = true;
  std::optional<std::array<float, 2>> window_pos;

  friend bool operator==(const LauncherSettings&, const LauncherSettings&) = default;
};

// data_dir / "launcher.json"
std::filesystem::path settings_path(const std::filesystem::path& data_dir);

// Parses the file's text; nullopt for anything that is not a valid record.
std::optional<LauncherSettings> parse_settings(std::string_view text);
std::string serialize_settings(const LauncherSettings& settings);

LauncherSettings load_settings(const std::filesystem::path& data_dir);
void save_settings(const LauncherSettings& settings, const std::filesystem::path& data_dir);

}  // namespace zu::app
