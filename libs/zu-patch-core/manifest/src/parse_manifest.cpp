#include <fmt/format.h>

#include <map>

#include "zu/manifest.h"
#include "zu/paths.h"
#include "zu/target_names.h"

namespace zu {
namespace {

// Two listed paths for one item (one loose file, or one entry of one archive,
// as the target compares names) would each overwrite the other while the
// state keeps both: refused, and so is the same item listed twice. The same
// path as a loose file and as an entry, or in two archives, names two items.
// A file naming no archive is keyed with an empty default: only the runner
// knows which archive that is.
Status check_duplicates(const std::vector<ManifestFile>& files) {
  std::map<std::string, std::string_view> seen;
  for (const auto& file : files) {
    const auto [it, fresh] = seen.emplace(target_key(file, ""), file.path);
    if (fresh) continue;
    if (it->second == file.path) return Error(fmt::format("manifest lists {} twice", file.path));
    return Error(fmt::format("manifest lists {} and {}, the same file on Windows", it->second, file.path));
  }
  return ok();
}

}  // namespace

Status check_manifest(const Manifest& manifest) {
  if (manifest.format_version != 1) {
    return Error(fmt::format("unsupported manifest format_version {}", manifest.format_version));
  }
  if (manifest.base_url.empty()) return Error("manifest base_url vacío");
  ZU_TRY(require_https(manifest.base_url));
  for (const auto& file : manifest.files) {
    ZU_TRY(sanitize_relative_path(file.path));
    ZU_TRY(parse_hash_hex(file.hash));
    if (file.target_grf && !file.target_grf->empty()) ZU_TRY(sanitize_relative_path(*file.target_grf));
    if (file.bundle) ZU_TRY(sanitize_download_name(*file.bundle));
    if (file.raw) ZU_TRY(sanitize_download_name(*file.raw));
  }
  return check_duplicates(manifest.files);
}

Result<Manifest> parse_manifest(std::string_view bytes, const PublicKey& key) {
  ZU_TRY_ASSIGN(Manifest manifest, read_manifest(bytes));
  ZU_TRY(check_manifest(manifest));
  if (!manifest.optional || !manifest.optional->signature) {
    return Error("manifest sin firma (se requiere optional.signature)");
  }
  ZU_TRY_ASSIGN(const Signature signature, parse_signature_hex(*manifest.optional->signature));
  const std::string canonical = canonical_manifest_bytes(manifest);
  auto verified = verify_ed25519(key, as_bytes(canonical), signature);
  if (!verified.ok()) return std::move(verified).error().context("manifest signature invalid");
  return manifest;
}

}  // namespace zu
