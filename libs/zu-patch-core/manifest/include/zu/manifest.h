// The signed manifest: what the server publishes about the current client,
// how it is read and checked, the exact bytes its Ed25519 signature covers,
// and the writer the publishing tool uses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"
#include "zu/http.h"
#include "zu/signature.h"

namespace zu {

enum class FileTarget { filesystem, grf };
enum class DeliveryKind { bundle, raw };

struct ManifestFile {
  std::string path;  // as published, forward or back slashes
  std::uint64_t size = 0;
  std::string hash;  // hash text: optional "blake3:" prefix, 64 hex digits
  FileTarget target = FileTarget::filesystem;
  std::optional<std::string> target_grf;
  DeliveryKind delivery = DeliveryKind::bundle;
  std::optional<std::string> bundle;
  std::optional<std::string> raw;

  friend bool operator==(const ManifestFile&, const ManifestFile&) = default;
};

struct NewsEntry {
  std::string title;
  std::optional<std::string> url;
  std::optional<std::string> date;

  friend bool operator==(const NewsEntry&, const NewsEntry&) = default;
};

struct PatcherRelease {
  std::string version;
  std::string url;
  std::string hash;
  std::uint64_t size = 0;  // an absent size reads as 0

  friend bool operator==(const PatcherRelease&, const PatcherRelease&) = default;
};

struct ManifestOptional {
  std::optional<std::string> patcher_min_version;
  std::optional<std::string> news_url;
  std::optional<std::string> signature;  // 128 hex digits as received
  std::optional<std::vector<NewsEntry>> news;
  std::optional<PatcherRelease> patcher;

  friend bool operator==(const ManifestOptional&, const ManifestOptional&) = default;
};

struct Manifest {
  std::uint32_t format_version = 1;
  std::uint32_t client_version = 0;
  std::string published_at;
  std::string base_url;
  std::string default_grf;
  std::optional<std::string> channel;
  std::vector<ManifestFile> files;
  std::optional<ManifestOptional> optional;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// Reads the received bytes into a Manifest, checks it and verifies its
// signature over the canonical bytes with `key`. Invalid UTF-8 is replaced
// by U+FFFD first. Errors, in the order checked: "parse manifest json" over
// the reader's message; "unsupported manifest format_version {v}";
// "manifest base_url vacío"; require_https's messages for the base URL; the
// safe-path and hash messages for each file; "manifest sin firma (se requiere
// optional.signature)"; "invalid signature hex" over the decoder's message;
// "signature must be 64 bytes"; "manifest signature invalid" over the
// verifier's error.
Result<Manifest> parse_manifest(std::string_view bytes, const PublicKey& key);

// Only the reading part of parse_manifest: the record, its member types and
// presence, nothing about its values or signature. Errors: "parse manifest
// json" over the reader's message.
Result<Manifest> read_manifest(std::string_view bytes);

// The value checks of parse_manifest that come before the signature: format
// version, base URL, every file's path, hash, archive, bundle and raw name
// (the safe-path rules), and no item listed twice: two paths of one kind and
// archive that name one item as the target compares names (letter case, "."
// steps, repeated separators: "manifest lists {a} and {b}, the same file on
// Windows"), or the very same path twice ("manifest lists {a} twice").
Status check_manifest(const Manifest& manifest);

// The bytes the signature covers: the record without its signature as
// compact JSON, members in their fixed order, absent members written as null
// or left out as fixed per member.
std::string canonical_manifest_bytes(const Manifest& manifest);

// Signs the canonical bytes and stores the signature (lowercase hex) in
// `optional.signature`, creating the optional part when needed.
void sign_manifest(Manifest& manifest, const SigningSeed& seed);

// The manifest as readable JSON (two-space indentation, every member in its
// order, the signature included), for publishing. Reading it back with
// read_manifest gives the same record.
std::string write_manifest_json(const Manifest& manifest);

// Largest manifest body a fetch holds (64 MiB, some hundred thousand files);
// exactly this size is accepted.
inline constexpr std::uint64_t max_manifest_bytes = std::uint64_t{64} << 20;

// Downloads the manifest from each URL in order (see manifest_urls) and
// returns the first that reads and verifies; otherwise the last URL's error. Errors before any request:
// "clave pública no configurada: compile con ZUPATCHER_PUBLIC_KEY_HEX" and
// parse_public_key's messages. Per URL: require_https's messages, "http
// request", "http status", "read body" over the client's error, "manifiesto
// demasiado grande (más de 67108864 bytes)", and parse_manifest's errors. A
// cancelled request (the client's cancel question) is returned at once,
// without trying further URLs.
Result<Manifest> fetch_manifest(HttpClient& client, std::span<const std::string> urls, std::string_view public_key_hex);

}  // namespace zu
