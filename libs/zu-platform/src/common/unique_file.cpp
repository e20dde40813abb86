#include "zu/platform/unique_file.h"

#include <cstdint>
#include <random>
#include <string>

#include "zu/platform/utf8_path.h"

namespace zu::platform {
namespace {

// Unpredictable, not merely unique: the names stand in folders other users
// may reach (a shared game folder), where a guessable name could be planted.
std::string random_hex() {
  thread_local std::random_device device;
  const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = digits[(value >> (60 - 4 * i)) & 0xf];
  return out;
}

}  // namespace

UniqueFile create_unique_file(const std::filesystem::path& folder, std::string_view stem, std::string_view suffix,
                              std::error_code& ec) {
  constexpr int attempts = 8;
  for (int i = 0; i < attempts; ++i) {
    std::string name(stem);
    name += '.';
    name += random_hex();
    name += suffix;
    auto path = folder / path_from_utf8(name);
    auto file = File::open(path, OpenMode::create_new, ec);
    if (!ec) return {std::move(file), std::move(path)};
    if (ec != std::errc::file_exists) return {};
  }
  return {};
}

}  // namespace zu::platform
