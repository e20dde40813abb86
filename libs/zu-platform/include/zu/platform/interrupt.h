// Ctrl-C for command-line runs: after install_interrupt_handler(), an
// interrupt sets a flag instead of killing the process, so a running update
// can stop through its normal cancel path.
#pragma once

#include <atomic>

namespace zu::platform {

// Installs the handler once; returns the flag it sets.
const std::atomic<bool>& install_interrupt_handler();

}  // namespace zu::platform
