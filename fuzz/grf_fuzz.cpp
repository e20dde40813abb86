// open_archive and read_entry on arbitrary archive bytes: no crash, no read
// past a buffer, and a failed open never writes to the file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "zu/grf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto path = std::filesystem::temp_directory_path() / ("zu-fuzz-" + std::to_string(::getpid()) + ".grf");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto archive = zu::open_archive(path);
  if (archive.ok()) {
    for (const auto& [name, entry] : archive->entries) (void)zu::read_entry(*archive, name);
  } else if (std::filesystem::file_size(path) != size) {
    __builtin_trap();
  }
  return 0;
}
