#include "zu/platform/taskbar.h"

namespace zu::platform {
namespace {

// Desktop panels here show no progress: the calls are accepted and dropped,
// so the state machine that feeds them runs the same on every platform.
class NoTaskbarProgress final : public TaskbarProgress {
 public:
  void set_state(TaskbarState /*state*/) override {}
  void set_value(std::uint64_t /*completed*/, std::uint64_t /*total*/) override {}
};

}  // namespace

bool flash_taskbar_button(NativeWindow /*window*/, unsigned /*count*/) { return false; }

std::unique_ptr<TaskbarProgress> create_taskbar_progress(NativeWindow /*window*/) {
  return std::make_unique<NoTaskbarProgress>();
}

}  // namespace zu::platform
