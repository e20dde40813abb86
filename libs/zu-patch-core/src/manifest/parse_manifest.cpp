/*
 * Validates a manifest's fields, then checks its Ed25519 signature against the given public key
 * before the manifest is returned.
 */
#include <fmt/format.h>

#include "zu/manifest.h"
#include "zu/paths.h"

namespace zu {

Status check_manifest(const Manifest& manifest) {
  if (manifest.format_version != 1) {
    return Error(fmt::format("unsupported manifest format_version {}", manifest.format_version));
  }
  if (manifest.base_url.empty()) return Error("manifest base_url vacío");
  ZU_TRY(require_https(manifest.base_url));
  // Each file's path must be a safe relative path, and its hash a 32-byte hex digest.
  for (const auto& file : manifest.files) {
    ZU_TRY(sanitize_relative_path(file.path));
    ZU_TRY(parse_hash_hex(file.hash));
  }
  return ok();
}

Result<Manifest> parse_manifest(std::string_view bytes, const PublicKey& key) {
  ZU_TRY_ASSIGN(Manifest manifest, read_manifest(bytes));
  ZU_TRY(check_manifest(manifest));
  if (!manifest.optional || !manifest.optional->signature) {
    return Error("manifest sin firma (se requiere optional.signature)");
  }
  ZU_TRY_ASSIGN(const Signature signature, parse_signature_hex(*manifest.optional->signature));
  // The signature is checked over bytes serialised again from the parsed manifest, not over the
  // bytes received.
  const std::string canonical = canonical_manifest_bytes(manifest);
  auto verified = verify_ed25519(key, as_bytes(canonical), signature);
  if (!verified.ok()) return std::move(verified).error().context("manifest signature invalid");
  return manifest;
}

}  // namespace zu
