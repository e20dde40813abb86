// The per-user folders and the process's own facts as the Win32 layer reports
// them, with folder names no ANSI code page can hold.
#include "zu/platform/user_folders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/windows_test.h"
#include "zu/platform/process_info.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;
using wintest::ScopedEnvVar;

constexpr std::wstring_view non_ascii = L"Usuario Ñandú 日本 \U0001D11E";

TEST(WindowsEnv, LocalAppDataWithNonAsciiCharacters) {
  wintest::TempFolder dir;
  const fs::path base = dir / non_ascii;
  fs::create_directory(base);
  const ScopedEnvVar env(L"LOCALAPPDATA", base.wstring());

  const fs::path got = local_app_data_base();
  EXPECT_EQ(got.wstring(), base.wstring());
  // The folder it names is usable as it is.
  wintest::write_bytes(got / L"state.json", "{}");
  EXPECT_EQ(wintest::read_bytes(base / L"state.json"), "{}");
}

TEST(WindowsEnv, LocalAppDataFallsBackToTheWorkingFolder) {
  struct Case {
    const char* name;
    std::optional<std::wstring> value;
  };
  const Case cases[] = {
      {"unset", std::nullopt},
      {"empty", std::wstring()},
      {"unpaired surrogate", std::wstring(L"C:\\Users\\x") + wchar_t(0xD800) + L"y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvVar env(L"LOCALAPPDATA", c.value);
    EXPECT_EQ(local_app_data_base(), fs::path("."));
  }
}

TEST(WindowsEnv, TemporaryFolderWithNonAsciiCharacters) {
  wintest::TempFolder dir;
  const fs::path tmp = dir / non_ascii;
  fs::create_directory(tmp);
  // GetTempPathW looks at TMP first.
  const ScopedEnvVar env(L"TMP", tmp.wstring());

  // The trailing separator the system reports is dropped, as on POSIX.
  EXPECT_EQ(wintest::utf8(temp_directory().wstring()), wintest::utf8(tmp.wstring()));
  const ScopedEnvVar with_separator(L"TMP", tmp.wstring() + L"\\");
  EXPECT_EQ(wintest::utf8(temp_directory().wstring()), wintest::utf8(tmp.wstring()));
}

TEST(WindowsEnv, OwnExecutableAndProcessId) {
  const auto exe = own_executable_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), fs::path(L"windows_platform.exe"));
  EXPECT_TRUE(fs::exists(*exe));
  EXPECT_EQ(current_process_id(), GetCurrentProcessId());
}

}  // namespace
}  // namespace zu::platform
