/*
 * Turns the files added to a Publication into a manifest, bundles and raw files served by its
 * HTTPS server, and builds the engine inputs that point at them. add only collects files; publish
 * must run after every add and after any change to extra_entries or raw_overrides, because it
 * rebuilds the manifest and serves every bundle, raw file and the signed manifest again. inputs
 * and state_file derive the engine's folders from the fixture's own temporary folders and the
 * shipped engine settings.
 */
#include "publication.h"

#include "zu/build_config.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/state.h"

namespace zu::test {

Publication::Publication() = default;

void Publication::add(PublishedFile file) { files.push_back(std::move(file)); }

std::filesystem::path Publication::state_file() const {
  return state_path(data_dir(data_.path(), shipped_engine_config().server_id));
}

// Each call starts from an empty manifest, so calling it again with another version republishes
// everything; bundles start from extra_entries so those entries ride along without a manifest file
// of their own.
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
    // A file with a bundle name becomes an entry of that bundle, in archive form when it targets
    // an archive; otherwise it is served under raw/ plus its path, with the bytes from
    // raw_overrides when that raw name has one, while the manifest keeps the true size and hash.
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

UpdateInputs Publication::inputs(bool repair) const {
  const EngineConfig shipped = shipped_engine_config();
  UpdateInputs in;
  in.game_dir = game_.path();
  in.state_file = state_file();
  in.manifest_urls = {server.url("/manifest.json")};
  in.public_key_hex = to_hex(test_key());
  in.extra_ca_file = server.ca_file().string();
  in.default_grf = shipped.default_grf;
  in.verify_hashes = true;
  in.repair = repair;
  in.work_dir = work_dir(temp_.path(), shipped.server_id);
  in.atomic_grf_writes = shipped.atomic_grf_writes;
  return in;
}

}  // namespace zu::test
