#include <fmt/format.h>

#include "zu/log.h"
#include "zu/manifest.h"

namespace zu {
namespace {

// Collects the manifest's body; an error status ends the request at once.
class ManifestReceiver final : public ResponseReceiver {
 public:
  explicit ManifestReceiver(std::string_view url) : url_(url) {}

  Status on_response(long status, std::optional<std::uint64_t> length) override {
    if (status >= 400 && status <= 599) {
      return Error(fmt::format("server answered HTTP {} for {}", status, url_)).context("http status");
    }
    if (length && *length > max_manifest_bytes) return too_large();
    return ok();
  }
  // The body is held in memory: a server that never ends it must not be
  // able to fill the memory.
  Status on_body(ByteView chunk) override {
    if (chunk.size() > max_manifest_bytes - body_.size()) return too_large();
    body_.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return ok();
  }
  [[nodiscard]] const std::string& body() const { return body_; }

 private:
  static Error too_large() {
    return Error(fmt::format("manifiesto demasiado grande (más de {} bytes)", max_manifest_bytes));
  }

  std::string_view url_;
  std::string body_;
};

Result<Manifest> fetch_from(HttpClient& client, const std::string& url, const PublicKey& key) {
  ZU_TRY(require_https(url));
  ManifestReceiver receiver(url);
  ZU_TRY(client.stream(url, receiver, {.request = "http request", .body = "read body"}));
  return parse_manifest(receiver.body(), key);
}

}  // namespace

Result<Manifest> fetch_manifest(HttpClient& client, std::span<const std::string> urls,
                                std::string_view public_key_hex) {
  if (public_key_hex.empty()) {
    return Error("clave pública no configurada: compile con ZUPATCHER_PUBLIC_KEY_HEX");
  }
  ZU_TRY_ASSIGN(const PublicKey key, parse_public_key(public_key_hex));
  if (urls.empty()) return Error("no manifest URL");
  std::optional<Error> last;
  for (const auto& url : urls) {
    auto manifest = fetch_from(client, url, key);
    if (manifest.ok() || manifest.error().cancelled()) return manifest;
    // Only the last URL's error reaches the caller; the others are kept for
    // whoever raises the log level.
    log::get("zu_patch_core::manifest")->debug("manifest {} failed: {}", url, manifest.error().render());
    last = std::move(manifest).error();
  }
  return std::move(*last);
}

}  // namespace zu
