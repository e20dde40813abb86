// The user's system proxy settings, for the HTTP client. Windows keeps them
// per user (the settings dialog of the system); elsewhere the environment
// variables are the only source and libcurl reads those itself.
#pragma once

#include <optional>
#include <string>

namespace zu::platform {

struct SystemProxy {
  // "host:port", or per scheme "http=host:port;https=host:port"; empty when
  // no fixed proxy is set.
  std::string servers;
  // Hosts that bypass the proxy, separated by ";" or blanks; "<local>" names
  // every host without a dot.
  std::string bypass;
  // Automatic discovery or a configuration script is switched on (not
  // applied: libcurl cannot run such scripts).
  bool automatic = false;
};

// The current user's settings; nothing when none are set or they cannot be
// read (always nothing on the POSIX stand-in).
std::optional<SystemProxy> system_proxy();

// The proxy the environment names for https requests, as libcurl would
// pick it: the first of https_proxy, HTTPS_PROXY, all_proxy and ALL_PROXY
// that is set and not empty. It wins over the system settings.
struct EnvironmentProxy {
  std::string variable;  // its name, for messages
  std::string text;      // its value: a URL that may carry credentials
};
std::optional<EnvironmentProxy> environment_https_proxy();

}  // namespace zu::platform
