// sanitize_relative_path + resolve_in_game_dir on arbitrary text: whatever
// they accept lies inside the game folder, and nothing climbs out.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "zu/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto root = std::filesystem::temp_directory_path() / ("zu-fuzz-paths-" + std::to_string(::getpid()));
  static const auto game = [] {
    std::filesystem::create_directories(root / "game");
    // A link inside the game folder that points out of it.
    std::error_code ignored;
    std::filesystem::create_directory_symlink(root, root / "game" / "out", ignored);
    return std::filesystem::canonical(root / "game");
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') != std::string_view::npos) return 0;
  auto sanitized = zu::sanitize_relative_path(text);
  if (!sanitized.ok()) return 0;
  if (sanitized->find('/') != std::string::npos) __builtin_trap();
  auto resolved = zu::resolve_in_game_dir(game, text);
  if (!resolved.ok()) return 0;
  std::error_code ec;
  const auto parent = std::filesystem::weakly_canonical(resolved->parent_path(), ec);
  if (ec) return 0;
  const auto rel = parent.lexically_relative(game);
  if (rel.empty() || *rel.begin() == "..") __builtin_trap();
  return 0;
}
