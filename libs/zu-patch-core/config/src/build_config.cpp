#include "zu/build_config.h"

#include "zu/build_config_values.h"

namespace zu {
namespace {

template <class List>
std::vector<std::string> to_strings(const List& list) {
  return {list.begin(), list.end()};
}

}  // namespace

std::string_view launcher_version() { return build_values::launcher_version; }

BuildConfig shipped_build_config(std::filesystem::path game_dir) {
  namespace v = build_values;
  BuildConfig c;
  c.server_name = v::server_name;
  c.window_size = {v::window_width, v::window_height};
  c.client_exe = v::client_exe;
  c.client_args = to_strings(v::client_args);
  c.close_on_launch = v::close_on_launch;
  c.manifest_url = v::manifest_url;
  c.fallback_manifest_urls = to_strings(v::fallback_manifest_urls);
  c.default_grf = v::default_grf;
  c.channel = v::channel;
  if (v::has_staging_manifest_url) c.staging_manifest_url = std::string(v::staging_manifest_url);
  c.verify_hashes = v::verify_hashes;
  c.atomic_grf_writes = v::atomic_grf_writes;
  c.server_id = v::server_id;
  c.public_key_hex = v::public_key_hex;
  c.register_url = v::register_url;
  c.tagline = v::tagline;
  c.default_news = to_strings(v::default_news);
  c.news_url = v::news_url;
  c.status_host = v::status_host;
  c.status_url = v::status_url;
  c.header_ratio = v::header_ratio;
  c.status_port = v::status_port;
  c.news_enabled = v::news_enabled;
  c.game_dir = std::move(game_dir);
  c.extra_ca_file = v::extra_ca_file;
  return c;
}

std::filesystem::path game_dir_of(const std::optional<std::filesystem::path>& executable) {
  if (!executable) return ".";
  auto parent = executable->parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace zu
