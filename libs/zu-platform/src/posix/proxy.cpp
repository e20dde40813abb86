#include "zu/platform/proxy.h"

namespace zu::platform {

// No system-wide setting beyond the environment, which libcurl reads.
std::optional<SystemProxy> system_proxy() { return std::nullopt; }

}  // namespace zu::platform
