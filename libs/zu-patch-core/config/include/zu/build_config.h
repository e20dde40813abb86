// Everything particular to one game server, fixed when the launcher is built
// (the ZUPATCHER_* CMake variables), plus the game folder found at start.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zu {

// The launcher's own version.
std::string_view launcher_version();

struct BuildConfig {
  std::string server_name;
  std::array<std::uint32_t, 2> window_size{};
  std::string client_exe;
  std::vector<std::string> client_args;
  bool close_on_launch = true;
  std::string manifest_url;
  std::vector<std::string> fallback_manifest_urls;
  std::string default_grf;
  std::string channel;
  std::optional<std::string> staging_manifest_url;
  bool verify_hashes = true;
  bool atomic_grf_writes = false;
  std::string server_id;
  std::string public_key_hex;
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
  // An extra CA bundle trusted besides the system store (test and demo builds
  // only; empty in production).
  std::string extra_ca_file;
};

// The configuration this launcher was built with, for the given game folder.
BuildConfig shipped_build_config(std::filesystem::path game_dir);

// The folder holding the executable, or "." when it cannot be determined.
std::filesystem::path game_dir_of(const std::optional<std::filesystem::path>& executable);

// The per-task copy handed to the check, the runner and the self-update.
struct PatchContext : BuildConfig {
  bool repair = false;

  PatchContext() = default;
  PatchContext(const BuildConfig& config, bool repair_flag) : BuildConfig(config), repair(repair_flag) {}
};

}  // namespace zu
