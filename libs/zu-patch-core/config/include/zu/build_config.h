// What the engine needs of everything particular to one game server, fixed
// when the programs are built (the ZUPATCHER_* CMake variables). The window's
// own settings (name shown, size, texts, links, status probe) belong to the
// launcher.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zu {

// The launcher's own version.
std::string_view launcher_version();

struct EngineConfig {
  std::string server_id;  // the per-server folder name
  std::string manifest_url;
  std::vector<std::string> fallback_manifest_urls;
  std::string channel;
  std::optional<std::string> staging_manifest_url;
  std::string default_grf;
  std::string public_key_hex;
  bool verify_hashes = true;
  bool atomic_grf_writes = false;
  // An extra CA bundle trusted besides the system store (test and demo builds
  // only; empty in production).
  std::string extra_ca_file;
};

// The engine part of the configuration these programs were built with.
EngineConfig shipped_engine_config();

// The URLs a manifest fetch tries, in order: the staging URL (channel
// "staging") or the primary one, then the fallbacks.
std::vector<std::string> manifest_urls(const EngineConfig& config);

// The folder holding the executable, or "." when it cannot be determined.
std::filesystem::path game_dir_of(const std::optional<std::filesystem::path>& executable);

}  // namespace zu
