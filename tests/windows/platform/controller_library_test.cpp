// The controller library held for the life of the process: once held, the
// loads and frees of a windowing library (GLFW frees its own reference when
// it ends) never unmap it, which is what keeps wine's controller thread from
// running in unmapped code while the launcher ends.
#include "zu/platform/controller_library.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace zu::platform {
namespace {

TEST(ControllerLibrary, StaysMappedAfterEveryOtherReferenceIsFreed) {
  hold_controller_library();
  ASSERT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr) << "xinput1_4.dll is not loaded after being held";
  // As GLFW does: its own load by name, freed when it ends.
  HMODULE toolkit_reference = LoadLibraryW(L"xinput1_4.dll");
  ASSERT_NE(toolkit_reference, nullptr);
  ASSERT_TRUE(FreeLibrary(toolkit_reference));
  EXPECT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr);
  // Holding it again is harmless.
  hold_controller_library();
  EXPECT_NE(GetModuleHandleW(L"xinput1_4.dll"), nullptr);
}

}  // namespace
}  // namespace zu::platform
