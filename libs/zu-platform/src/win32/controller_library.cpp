#include "zu/platform/controller_library.h"

#include <windows.h>

namespace zu::platform {

void hold_controller_library() {
  // From the system folder only, never a copy beside the program; the
  // toolkit's own load by name then finds this module.
  HMODULE module = LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return;
  // A pinned module stays mapped whatever FreeLibrary calls follow, so the
  // reference taken above can be given back at once.
  HMODULE pinned = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"xinput1_4.dll", &pinned);
  FreeLibrary(module);
}

}  // namespace zu::platform
