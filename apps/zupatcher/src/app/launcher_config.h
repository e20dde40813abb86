// The launcher's configuration: the engine's part of the build-time
// configuration, the window's own part (name shown, size, texts, links,
// status probe, the game's start), and the folders found at start.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zu/build_config.h"
#include "zu/check.h"
#include "zu/runner.h"

namespace zu::app {

struct LauncherConfig {
  EngineConfig engine;
  std::string server_name;  // as shown in the window
  std::array<std::uint32_t, 2> window_size{};
  std::string client_exe;
  std::vector<std::string> client_args;
  bool close_on_launch = true;
  std::string register_url;
  std::string tagline;
  std::vector<std::string> default_news;
  std::string news_url;
  std::string status_host;
  std::string status_url;
  float header_ratio = 0.46F;
  std::uint16_t status_port = 6900;
  bool news_enabled = true;
  std::filesystem::path game_dir = ".";
  std::filesystem::path data_dir;  // state.json and launcher.json
  std::filesystem::path work_dir;  // downloads and staged content
};

// The configuration this launcher was built with, for the given game folder,
// with the per-user folders under the given bases (the platform's
// local_app_data_base() and work_folder_base() in the program).
LauncherConfig shipped_launcher_config(std::filesystem::path game_dir, const std::filesystem::path& app_data_base,
                                       const std::filesystem::path& work_base);

// What a check and an update of the launcher's game folder read.
CheckInputs check_inputs(const LauncherConfig& config);
UpdateInputs update_inputs(const LauncherConfig& config, bool repair);

// data_dir / "state.json"
std::filesystem::path state_file(const LauncherConfig& config);

}  // namespace zu::app
