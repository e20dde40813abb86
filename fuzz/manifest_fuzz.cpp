// parse_manifest on arbitrary bytes (signature checks included), and the
// canonical form of whatever the reader accepts: reading the canonical bytes
// back gives a record with the same canonical form.
#include <cstdint>
#include <string_view>

#include "zu/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const zu::PublicKey key{};
  (void)zu::parse_manifest(bytes, key);
  auto record = zu::read_manifest(bytes);
  if (!record.ok()) return 0;
  const auto canonical = zu::canonical_manifest_bytes(*record);
  auto again = zu::read_manifest(std::string_view(reinterpret_cast<const char*>(canonical.data()), canonical.size()));
  if (!again.ok()) __builtin_trap();
  if (zu::canonical_manifest_bytes(*again) != canonical) __builtin_trap();
  return 0;
}
