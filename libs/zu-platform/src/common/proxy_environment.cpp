// The proxy variables are read the same way on both systems.
#include "zu/platform/environment_variables.h"
#include "zu/platform/proxy.h"

namespace zu::platform {

std::optional<EnvironmentProxy> environment_https_proxy() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    auto value = environment_text(name);
    if (value && !value->empty()) return EnvironmentProxy{name, std::move(*value)};
  }
  return std::nullopt;
}

}  // namespace zu::platform
