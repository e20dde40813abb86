#include "publication.h"

#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/state.h"

namespace zu::test {

Publication::Publication() = default;

void Publication::add(PublishedFile file) { files.push_back(std::move(file)); }

std::filesystem::path Publication::state_file() const { return state_path(data_dir(data_.path(), "cobalt-reach-zu")); }

void Publication::publish(std::uint32_t version, bool signed_bundles) {
  manifest = Manifest{};
  manifest.client_version = version;
  manifest.published_at = "2026-12-13";
  manifest.base_url = server.url("/patch/");
  manifest.default_grf = "cobalt.grf";
  std::map<std::string, std::vector<BundleSource>> bundles = extra_entries;
  for (const auto& f : files) {
    ManifestFile m;
    m.path = f.path;
    m.size = f.content.size();
    m.hash = "blake3:" + hash_hex(as_bytes(f.content));
    m.target = f.target;
    m.target_grf = f.target_grf;
    if (f.bundle) {
      m.delivery = DeliveryKind::bundle;
      m.bundle = *f.bundle;
      BundleSource source;
      source.path = f.path;
      source.kind = f.target == FileTarget::grf ? BundleEntryKind::grf_entry : BundleEntryKind::loose_file;
      source.grf_name = f.target_grf.value_or("");
      source.content = as_bytes(f.content);
      bundles[*f.bundle].push_back(source);
    } else {
      m.delivery = DeliveryKind::raw;
      m.raw = "raw/" + f.path;
      const auto it = raw_overrides.find(*m.raw);
      server.serve("/patch/" + *m.raw, it != raw_overrides.end() ? it->second : f.content);
    }
    manifest.files.push_back(m);
  }
  for (const auto& [name, sources] : bundles) {
    BundleWriteOptions options;
    options.zstd_level = 3;
    if (signed_bundles) options.signing_seed = test_seed();
    auto bytes = write_bundle(sources, options);
    if (!bytes.ok()) throw std::runtime_error(bytes.error().render());
    server.serve("/patch/" + name, std::string(bytes->begin(), bytes->end()));
  }
  server.serve("/manifest.json", signed_text(manifest));
}

std::string entry_text(const std::filesystem::path& archive, std::string_view name) {
  auto bytes = read_entry(archive, name);
  if (!bytes.ok()) return "<" + bytes.error().render() + ">";
  return {bytes->begin(), bytes->end()};
}

app::LauncherConfig Publication::launcher_config() const {
  app::LauncherConfig c = app::shipped_launcher_config(game_.path(), data_.path(), temp_.path());
  c.engine.manifest_url = server.url("/manifest.json");
  c.engine.fallback_manifest_urls.clear();
  c.engine.staging_manifest_url.reset();
  c.engine.public_key_hex = to_hex(test_key());
  c.engine.extra_ca_file = server.ca_file().string();
  c.engine.verify_hashes = true;
  return c;
}

UpdateInputs Publication::inputs(bool repair) const { return app::update_inputs(launcher_config(), repair); }

}  // namespace zu::test
