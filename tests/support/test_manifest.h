// A small manifest and a test key that signs it, for every test that needs
// a valid signed manifest.
#pragma once

#include <string>

#include "zu/manifest.h"

namespace zu::test {

inline constexpr const char* hash_a = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

inline SigningSeed test_seed() {
  SigningSeed seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return seed;
}

inline PublicKey test_key() { return ed25519_public_key(test_seed()); }

// Version 1, client 42, one raw file, no optional part.
inline Manifest example_manifest() {
  Manifest m;
  m.format_version = 1;
  m.client_version = 42;
  m.published_at = "2026-01-01";
  m.base_url = "https://patch.example/files";
  m.default_grf = "data.grf";
  ManifestFile f;
  f.path = "data/a.txt";
  f.size = 3;
  f.hash = hash_a;
  f.target = FileTarget::filesystem;
  f.delivery = DeliveryKind::raw;
  f.raw = "files/a.txt";
  m.files.push_back(f);
  return m;
}

inline std::string signed_text(Manifest m) {
  sign_manifest(m, test_seed());
  return write_manifest_json(m);
}

}  // namespace zu::test
