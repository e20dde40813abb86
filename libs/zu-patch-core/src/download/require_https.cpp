// The URL check of every manifest, base and download URL. The scheme is read
// as a browser reads it (leading and trailing blanks and control characters
// dropped, tabs and line breaks removed, case folded); the rest of a URL with
// a special scheme is checked by libcurl's URL parser.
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

std::string preprocess(std::string_view url) {
  const auto c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!url.empty() && c0_or_space(url.front())) url.remove_prefix(1);
  while (!url.empty() && c0_or_space(url.back())) url.remove_suffix(1);
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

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
// "file": slashes and backslashes after the scheme count as "//", as in a
// browser, and the host must be present and well formed.
Status check_special(std::string_view text, std::string_view scheme) {
  std::string_view rest = text.substr(scheme.size() + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::string normal = fmt::format("{}://", scheme);
  for (const char c : rest) normal.push_back(c == '\\' ? '/' : c);

  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle) return Error("out of memory");
  const CURLUcode code =
      curl_url_set(handle.get(), CURLUPART_URL, normal.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
  if (code != CURLUE_OK) return Error(curl_url_strerror(code));
  return ok();
}

}  // namespace

Status require_https(std::string_view url) {
  const std::string text = preprocess(url);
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
