// The proxy variables are read the same way on both systems.
#include "zu/platform/environment_variables.h"
#include "zu/platform/proxy.h"

namespace zu::platform {

bool environment_names_https_proxy() {
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const auto value = environment_text(name);
    if (value && !value->empty()) return true;
  }
  return false;
}

}  // namespace zu::platform
