// load_state on arbitrary bytes: never crashes; a record it accepts saves and
// loads back to the same versions and hashes.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "zu/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto dir = std::filesystem::temp_directory_path() / ("zu-fuzz-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "state.json";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto state = zu::load_state(path);
  if (!state.ok()) return 0;
  if (!zu::save_state(*state, path).ok()) __builtin_trap();
  auto again = zu::load_state(path);
  if (!again.ok() || again->last_client_version != state->last_client_version ||
      again->file_hashes != state->file_hashes) {
    __builtin_trap();
  }
  return 0;
}
