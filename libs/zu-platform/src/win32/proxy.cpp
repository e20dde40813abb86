/*
 * Reads the current user's proxy settings through WinHTTP and returns them as a SystemProxy, or
 * nothing when neither a proxy server nor automatic configuration is set.
 */
#include "zu/platform/proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <system_error>

#include "wide.h"

namespace zu::platform {
namespace {

// Takes a string the system allocated for us and frees it.
std::string take(LPWSTR text) {
  // An absent setting becomes an empty string.
  if (text == nullptr) return {};
  std::string out = win32::narrow(text);
  GlobalFree(text);
  return out;
}

}  // namespace

std::optional<SystemProxy> system_proxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return std::nullopt;
  SystemProxy proxy;
  proxy.servers = take(config.lpszProxy);
  proxy.bypass = take(config.lpszProxyBypass);
  // The auto-config URL only marks the setting as automatic; its text is still freed.
  proxy.automatic = config.fAutoDetect != FALSE || config.lpszAutoConfigUrl != nullptr;
  (void)take(config.lpszAutoConfigUrl);
  if (proxy.servers.empty() && !proxy.automatic) return std::nullopt;
  return proxy;
}

}  // namespace zu::platform
