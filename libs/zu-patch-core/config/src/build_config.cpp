/*
 * Derives the manifest fetch order and the game folder from the build-time configuration.
 */
#include "zu/build_config.h"

namespace zu {

std::vector<std::string> manifest_urls(const EngineConfig& config) {
  std::vector<std::string> urls;
  // The primary URL is used on the staging channel too when no staging URL was configured.
  if (config.channel == "staging" && config.staging_manifest_url) {
    urls.push_back(*config.staging_manifest_url);
  } else {
    urls.push_back(config.manifest_url);
  }
  urls.insert(urls.end(), config.fallback_manifest_urls.begin(), config.fallback_manifest_urls.end());
  return urls;
}

std::filesystem::path game_dir_of(const std::optional<std::filesystem::path>& executable) {
  if (!executable) return ".";
  auto parent = executable->parent_path();
  // A bare file name such as launcher.exe has an empty parent, which becomes ".".
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace zu
