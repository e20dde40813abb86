/*
 * Drives the taskbar button of a window: flashing it, and showing progress through the shell's
 * taskbar-list COM object. create_taskbar_progress joins a single-threaded COM apartment, creates
 * and initialises the list, and passes both into a Win32TaskbarProgress, which then owns them.
 * Each failure step undoes what the earlier steps took, so no apartment or object is left behind.
 */
#include "zu/platform/taskbar.h"

#include <windows.h>
// The shell interfaces need windows.h first.
#include <shobjidl.h>

namespace zu::platform {
namespace {

// Any other value falls through to no progress.
TBPFLAG to_flag(TaskbarState state) {
  switch (state) {
    case TaskbarState::none: return TBPF_NOPROGRESS;
    case TaskbarState::indeterminate: return TBPF_INDETERMINATE;
    case TaskbarState::normal: return TBPF_NORMAL;
    case TaskbarState::error: return TBPF_ERROR;
    case TaskbarState::paused: return TBPF_PAUSED;
  }
  return TBPF_NOPROGRESS;
}

// Owns the COM apartment of this thread and the taskbar-list object.
class Win32TaskbarProgress final : public TaskbarProgress {
 public:
  Win32TaskbarProgress(HWND window, ITaskbarList3* list, bool owns_apartment)
      : window_(window), list_(list), owns_apartment_(owns_apartment) {}
  // Release runs before CoUninitialize so the object is let go while its apartment still exists.
  ~Win32TaskbarProgress() override {
    list_->Release();
    if (owns_apartment_) CoUninitialize();
  }
  Win32TaskbarProgress(const Win32TaskbarProgress&) = delete;
  Win32TaskbarProgress& operator=(const Win32TaskbarProgress&) = delete;

  void set_state(TaskbarState state) override { list_->SetProgressState(window_, to_flag(state)); }
  void set_value(std::uint64_t completed, std::uint64_t total) override {
    // The shell scales completed against total, so callers pass raw counts, not percentages.
    list_->SetProgressValue(window_, completed, total);
  }

 private:
  HWND window_;
  ITaskbarList3* list_;
  bool owns_apartment_;
};

}  // namespace

bool flash_taskbar_button(NativeWindow window, unsigned count) {
  if (window == nullptr) return false;
  FLASHWINFO info{};
  info.cbSize = sizeof(info);
  info.hwnd = static_cast<HWND>(window);
  // Flashes only the taskbar button, and stops once the window comes to the foreground.
  info.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
  info.uCount = count;
  info.dwTimeout = 0;  // the default cursor blink rate
  FlashWindowEx(&info);
  // True means only that a window was given; FlashWindowEx reports the earlier flash state, not
  // success.
  return true;
}

std::unique_ptr<TaskbarProgress> create_taskbar_progress(NativeWindow window) {
  if (window == nullptr) return nullptr;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE (already initialised on this thread) still has to be balanced.
  if (FAILED(init)) return nullptr;
  const bool owns_apartment = true;
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list))) ||
      list == nullptr) {
    if (owns_apartment) CoUninitialize();
    return nullptr;
  }
  // HrInit must succeed before any other taskbar-list method is called.
  if (FAILED(list->HrInit())) {
    list->Release();
    if (owns_apartment) CoUninitialize();
    return nullptr;
  }
  return std::make_unique<Win32TaskbarProgress>(static_cast<HWND>(window), list, owns_apartment);
}

}  // namespace zu::platform
