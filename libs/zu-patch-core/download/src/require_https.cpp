// The URL check of every manifest, base and download URL. Text that libcurl
// would read differently from a browser is refused; the scheme is read with
// its case folded, and the rest of a URL with a special scheme is checked by
// libcurl's URL parser.
#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <memory>

#include "zu/http.h"

namespace zu {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_scheme_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lower-case scheme, or nothing when the text has none (a relative URL).
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !is_alpha(text.front())) return std::nullopt;
  std::string scheme;
  for (const char c : text) {
    if (c == ':') return scheme;
    if (!is_scheme_char(c)) return std::nullopt;
    scheme.push_back(lower(c));
  }
  return std::nullopt;
}

bool is_special(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> special = {"http", "https", "ws", "wss", "ftp", "file"};
  for (const auto s : special) {
    if (s == scheme) return true;
  }
  return false;
}

// Checks the authority and path of a URL with a special scheme other than
// "file": exactly "//" after the scheme (a browser would take any number of
// slashes, libcurl takes fewer forms, so only the one both read alike is
// accepted), and the host must be present and well formed.
Status check_special(std::string_view text, std::string_view scheme) {
  std::string_view rest = text.substr(scheme.size() + 1);
  if (!rest.starts_with("//") || rest.starts_with("///")) return Error("expected \"//\" and a host after the scheme");
  rest.remove_prefix(2);
  const std::string normal = fmt::format("{}://{}", scheme, rest);

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle) return Error("out of memory");
  const CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_URL, normal.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  if (code != CURLUE_OK) return Error(curl_url_strerror(code));
  return ok();
}

// libcurl requests the text as given, while the browser's reading above drops
// surrounding blanks and control characters and turns backslashes into
// slashes: a URL holding any of them would be checked as one address and
// fetched as another (or fail only inside libcurl). Such text is refused
// here, the one place every URL passes, so the check and the request always
// read the same address.
bool has_unsafe_text(std::string_view url) {
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '\\') return true;
  }
  return false;
}

}  // namespace

Status require_https(std::string_view url) {
  if (has_unsafe_text(url)) {
    return Error("blanks, control characters and backslashes are not allowed in a URL")
        .context(fmt::format("URL inválida: {}", url));
  }
  const std::string_view text = url;
  const auto scheme = scheme_of(text);
  if (!scheme) return Error("relative URL without a base").context(fmt::format("URL inválida: {}", url));
  if (is_special(*scheme) && *scheme != "file") {
    auto checked = check_special(text, *scheme);
    if (!checked.ok()) return std::move(checked).error().context(fmt::format("URL inválida: {}", url));
  }
  if (*scheme != "https") return Error(fmt::format("solo se permiten URLs HTTPS: {}", url));
  return ok();
}

}  // namespace zu
