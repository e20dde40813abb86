// The Windows resources a shipped program carries (version information,
// manifest, icon), read back from this test program, which is given them the
// same way (cmake/WindowsResource.cmake).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>

#include "support/windows_test.h"
#include "zu/platform/process_info.h"

namespace {

std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return {};
  return {static_cast<const wchar_t*>(value), length - 1};
}

TEST(WindowsResource, VersionInformation) {
  const auto exe = zu::platform::own_executable_path();
  ASSERT_TRUE(exe.has_value());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe->c_str(), &ignored);
  ASSERT_NE(size, 0u) << GetLastError();
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe->c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, (DWORD{ZU_TEST_VERSION_MAJOR} << 16) | ZU_TEST_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, DWORD{ZU_TEST_VERSION_PATCH} << 16);

  EXPECT_EQ(version_string(info, L"ProductVersion"), ZU_TEST_VERSION);
  EXPECT_EQ(version_string(info, L"ProductName"), L"Cobalt Reach ZU");
  EXPECT_EQ(version_string(info, L"OriginalFilename"), L"windows_resource.exe");
  // The resource script is UTF-8: the dash arrives as one character.
  EXPECT_EQ(version_string(info, L"FileDescription"), L"Cobalt Reach ZU \u2014 resource test");
}

std::string application_manifest() {
  const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(nullptr, found);
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

TEST(WindowsResource, ManifestAsksForTheUsersOwnRights) {
  const std::string manifest = application_manifest();
  EXPECT_NE(manifest.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << manifest;
}

TEST(WindowsResource, ManifestDeclaresLongPathAwareness) {
  const std::string manifest = application_manifest();
  EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<"),
            std::string::npos)
      << manifest;
}

// What the system's own reader of the manifest makes of the settings: the
// XML parses and each element sits in the namespace the system looks in.
// (Wine reports any program as per-monitor aware, so the awareness the
// process starts with proves nothing there.)
std::wstring manifest_setting(const wchar_t* name_space, const wchar_t* name) {
  wchar_t value[128] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, nullptr, name_space, name, value, std::size(value), &written)) return {};
  return value;
}

TEST(WindowsResource, SystemReadsThePerMonitorDpiSettings) {
  EXPECT_EQ(manifest_setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(manifest_setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
}

TEST(WindowsResource, IconGroupLoadsAsAnIcon) {
  ASSERT_NE(FindResourceW(nullptr, L"GLFW_ICON", MAKEINTRESOURCEW(14)), nullptr);
  const auto icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"GLFW_ICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  ASSERT_NE(icon, nullptr) << GetLastError();
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP colour{};
  ASSERT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
  EXPECT_GT(colour.bmWidth, 0);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
}

#ifdef ZU_TEST_ICON_ALL_SIZES
// An image drawn for each size Windows asks for at 100 % to 200 % (title bar,
// taskbar, file manager), not one image it scales.
TEST(WindowsResource, IconGroupHoldsEverySizeFrom16To256) {
  const HRSRC group = FindResourceW(nullptr, L"GLFW_ICON", MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  const auto* dir = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, group)));
  ASSERT_NE(dir, nullptr);
  // The group's header (reserved, type, count: three 16-bit words), then one
  // 14-byte entry per image starting with its width (0 standing for 256).
  const int count = dir[4] | (dir[5] << 8);
  std::set<int> sizes;
  for (int i = 0; i < count; ++i) sizes.insert(dir[6 + 14 * i] == 0 ? 256 : dir[6 + 14 * i]);
  for (const int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}) EXPECT_EQ(sizes.count(size), 1U) << size;
  for (const int size : {16, 32, 48, 256}) {
    const auto icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"GLFW_ICON", IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size << ": " << GetLastError();
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    ASSERT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
    EXPECT_EQ(colour.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}
#endif

}  // namespace
