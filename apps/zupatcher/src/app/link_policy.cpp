#include "app/link_policy.h"

#include <algorithm>

namespace zu::app {

std::string trimmed_register_url(std::string_view url) {
  constexpr std::string_view blanks = " \t\r\n\v\f";
  const auto first = url.find_first_not_of(blanks);
  // An empty or all-blank input yields an empty string.
  if (first == std::string_view::npos) return {};
  const auto last = url.find_last_not_of(blanks);
  // For "  a b\n", first is 2 and last is 4, giving "a b"; inner blanks stay.
  return std::string(url.substr(first, last - first + 1));
}

bool is_web_url(std::string_view url) {
  const auto lower_starts = [&](std::string_view prefix) {
    if (url.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char c = url[i];
      const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (l != prefix[i]) return false;
    }
    return true;
  };
  if (!lower_starts("http://") && !lower_starts("https://")) return false;
  // Control characters and blanks never belong in a link handed to the shell.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Byte values up to 0x20 cover the control characters and space; 0x7f is DEL.
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace zu::app
