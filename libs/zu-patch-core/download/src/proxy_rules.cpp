/*
 * Turns proxy settings into what libcurl is given. parse_proxy_url splits a proxy URL into scheme,
 * host, port and percent-decoded credentials. curl_proxy_for_https picks a server from a system
 * server list and rewrites its bypass list as a comma-separated no_proxy string. No error message
 * here quotes the credentials' text.
 */
#include "proxy_rules.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace zu::detail {
namespace {

// Semicolons and whitespace both separate entries, and runs of them give no empty entries: "a;
// b;;c" gives a, b and c.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : text) {
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string with_scheme(const std::string& server) {
  return server.find("://") == std::string::npos ? "http://" + server : server;
}

constexpr std::array<std::string_view, 6> proxy_schemes = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

bool is_scheme_text(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool fits =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!fits) return false;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The messages below never quote the credentials' text, nor text that may be
// part of them when the URL is malformed.
Result<std::string> percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two hex digits after the '%': "%3A" gives ':', while "a%4" or a trailing '%'
    // fails.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) return Error("credenciales del proxy mal codificadas (escape % no válido)");
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

Error bad_port() { return Error("puerto del proxy no válido (debe ser un número de 1 a 65535)"); }

Result<std::uint16_t> port_number(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  // Zero, values above 65535 and from_chars overflow are all refused before the narrowing cast.
  if (text.empty() || failure != std::errc{} || stop != end || value == 0 || value > 65535) return bad_port();
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string ProxyEndpoint::address() const { return fmt::format("{}:{}", host, port); }

std::string ProxyEndpoint::url_without_credentials() const { return fmt::format("{}://{}:{}", scheme, host, port); }

Result<ProxyEndpoint> parse_proxy_url(std::string_view text) {
  ProxyEndpoint out;
  std::string_view rest = text;
  // A "://" whose prefix holds characters a scheme cannot have fails; no "://" at all means http.
  if (const auto separator = rest.find("://");
      separator != std::string_view::npos && is_scheme_text(rest.substr(0, separator))) {
    out.scheme = lower(std::string(rest.substr(0, separator)));
    rest.remove_prefix(separator + 3);
  } else if (separator != std::string_view::npos) {
    return Error("esquema del proxy no admitido");
  } else {
    out.scheme = "http";
  }
  if (std::find(proxy_schemes.begin(), proxy_schemes.end(), out.scheme) == proxy_schemes.end()) {
    return Error(
        fmt::format("esquema del proxy no admitido: {} (se admiten {})", out.scheme, fmt::join(proxy_schemes, ", ")));
  }
  // The authority ends at the path; a path means nothing to a proxy.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The last '@' ends the user info, so an unescaped '@' in the password stays in it. Without a
  // ':' only the user is set and the password stays unset.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    ZU_TRY_ASSIGN(out.user, percent_decoded(userinfo.substr(0, colon)));
    if (colon != std::string_view::npos) {
      ZU_TRY_ASSIGN(out.password, percent_decoded(userinfo.substr(colon + 1)));
    }
    authority.remove_prefix(at + 1);
  }
  std::string_view port_text;
  bool has_port = false;
  // A bracketed IPv6 host keeps its brackets: "[::1]:3128" gives host "[::1]" and port 3128, and
  // any text after ']' must start with ':'.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return Error("dirección IPv6 del proxy sin cerrar");
    out.host = std::string(authority.substr(0, close + 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return bad_port();
    has_port = !after.empty();
    if (has_port) port_text = after.substr(1);
  } else {
    // For any other host the first ':' starts the port, so "host:" with an empty port fails in
    // port_number.
    const auto colon = authority.find(':');
    out.host = std::string(authority.substr(0, colon));
    has_port = colon != std::string_view::npos;
    if (has_port) port_text = authority.substr(colon + 1);
  }
  if (out.host.empty() || out.host == "[]") return Error("proxy sin nombre de servidor");
  if (has_port) {
    ZU_TRY_ASSIGN(out.port, port_number(port_text));
  } else {
    // Without a port, https uses 443 and every other scheme, http included, uses 1080.
    out.port = out.scheme == "https" ? 443 : 1080;
  }
  return out;
}

// The proxy_auth kind lets callers tell this failure from others; the wording depends on whether
// credentials were sent.
Error proxy_auth_error(const std::optional<std::string>& address, bool credentials_sent) {
  const std::string who = address ? fmt::format("el proxy {}", *address) : std::string("el proxy");
  const char* what = credentials_sent ? "rechazó el usuario y la contraseña" : "pide usuario y contraseña";
  return Error(fmt::format("{} {}", who, what), ErrorKind::proxy_auth);
}

std::optional<CurlProxy> curl_proxy_for_https(const platform::SystemProxy& system) {
  std::optional<std::string> plain, https;
  for (const auto& entry : split_list(system.servers)) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) {
      if (!plain) plain = entry;
    } else if (lower(entry.substr(0, equals)) == "https" && equals + 1 < entry.size() && !https) {
      https = entry.substr(equals + 1);
    }
  }
  const auto server = https ? https : plain;
  if (!server) return std::nullopt;

  CurlProxy out{with_scheme(*server), {}};
  const auto add = [&out](std::string_view host) {
    if (!out.no_proxy.empty()) out.no_proxy.push_back(',');
    out.no_proxy.append(host);
  };
  for (const auto& entry : split_list(system.bypass)) {
    // "<local>" becomes the loopback names, "*.intra" becomes ".intra", a plain host is kept, and
    // any other pattern holding '*' is dropped.
    if (lower(entry) == "<local>") {
      add("localhost,127.0.0.1,::1");
    } else if (entry.starts_with("*.") && entry.find('*', 1) == std::string::npos) {
      add(entry.substr(1));
    } else if (entry.find('*') == std::string::npos) {
      add(entry);
    }
  }
  return out;
}

}  // namespace zu::detail
