// The configuration values fixed when a program is built, read from the
// header CMake generates: the shipped programs' from the ZUPATCHER_*
// variables, a test launcher's from its own (zu_config_values_library in
// libs/zu-patch-core/CMakeLists.txt).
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

}  // namespace zu
