// The server status document and the version order on arbitrary text.
#include <cstdint>
#include <string_view>

#include "server_status/status_document.h"
#include "zu/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)zu::app::parse_status_document(text);
  const auto split = text.find('\n');
  const auto a = text.substr(0, split);
  const auto b = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
  // The order is antisymmetric.
  if (zu::compare_versions(a, b) != (0 <=> zu::compare_versions(b, a))) __builtin_trap();
  return 0;
}
