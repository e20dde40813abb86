#include <mutex>
#include <string_view>

#include "error_box_native.h"
#include "zu/platform/error_box.h"

namespace zu::platform {
namespace {

struct HookSlot {
  std::mutex mutex;
  ErrorBoxHook hook;
};

HookSlot& slot() {
  static HookSlot instance;
  return instance;
}

}  // namespace

ErrorBoxHook set_error_box_hook(ErrorBoxHook hook) {
  auto& s = slot();
  const std::lock_guard lock(s.mutex);
  std::swap(s.hook, hook);
  return hook;
}

void show_error_box(std::string_view text) {
  ErrorBoxHook hook;
  {
    auto& s = slot();
    const std::lock_guard lock(s.mutex);
    hook = s.hook;
  }
  // The box blocks until dismissed: never hold the lock while it is shown.
  if (hook) {
    hook(text);
  } else {
    detail::show_native_error_box(text);
  }
}

}  // namespace zu::platform
