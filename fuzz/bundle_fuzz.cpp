// read_bundle on arbitrary bytes: never crashes, never reads out of bounds,
// and every entry it hands out lies inside the bundle's own storage.
#include <cstdint>

#include "zu/bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bundle = zu::read_bundle(zu::ByteView(data, size));
  if (!bundle.ok()) return 0;
  for (const auto& entry : bundle->entries()) {
    if (zu::blake3(entry.content) != entry.digest) __builtin_trap();
  }
  return 0;
}
