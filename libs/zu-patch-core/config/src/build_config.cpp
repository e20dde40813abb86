#include "zu/build_config.h"

#include "zu/build_config_values.h"

namespace zu {

std::string_view launcher_version() { return build_values::launcher_version; }

EngineConfig shipped_engine_config() {
  namespace v = build_values;
  EngineConfig c;
  c.server_id = v::server_id;
  c.manifest_url = v::manifest_url;
  c.fallback_manifest_urls = {v::fallback_manifest_urls.begin(), v::fallback_manifest_urls.end()};
  c.channel = v::channel;
  if (v::has_staging_manifest_url) c.staging_manifest_url = std::string(v::staging_manifest_url);
  c.default_grf = v::default_grf;
  c.public_key_hex = v::public_key_hex;
  c.verify_hashes = v::verify_hashes;
  c.atomic_grf_writes = v::atomic_grf_writes;
  c.extra_ca_file = v::extra_ca_file;
  return c;
}

std::vector<std::string> manifest_urls(const EngineConfig& config) {
  std::vector<std::string> urls;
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
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace zu
