#include "proxy_rules.h"

#include <vector>

namespace zu::detail {
namespace {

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

}  // namespace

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
