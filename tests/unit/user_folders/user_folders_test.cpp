#include "zu/platform/user_folders.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zu::platform {
namespace {

#ifdef _WIN32
// Windows keeps the environment in UTF-16, where an unpaired surrogate is
// not valid Unicode; set for one scope, then removed.
struct ScopedWideLocalAppData {
  explicit ScopedWideLocalAppData(const wchar_t* value) { ::_wputenv_s(L"LOCALAPPDATA", value); }
  ~ScopedWideLocalAppData() { ::_wputenv_s(L"LOCALAPPDATA", L""); }
};
#endif

TEST(UserFolders, DataBaseFollowsLocalAppDataOrTheWorkingFolder) {
#ifdef _WIN32
  const test::ScopedEnv keep("LOCALAPPDATA", std::nullopt);  // restores the real value afterwards
  {
    test::ScopedEnv env("LOCALAPPDATA", "C:\\Users\\p\\AppData\\Local");
    EXPECT_EQ(local_app_data_base(), std::filesystem::path(L"C:\\Users\\p\\AppData\\Local"));
  }
  {
    const ScopedWideLocalAppData env(L"C:\\Users\\\xD800");
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("."));
  }
#else
  {
    test::ScopedEnv env("LOCALAPPDATA", "/home/p/AppData/Local");
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("/home/p/AppData/Local"));
  }
  {
    test::ScopedEnv env("LOCALAPPDATA", "/tmp/\xff\xfe");  // not valid Unicode
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("."));
  }
#endif
  {
    test::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("."));
  }
#ifdef _WIN32
  // The system's temporary folder: TMP first.
  test::ScopedEnv tmp("TMP", "C:\\Temp\\zu");
  EXPECT_EQ(temp_directory(), std::filesystem::path(L"C:\\Temp\\zu"));
#else
  test::ScopedEnv tmp("TMPDIR", "/var/tmp");
  EXPECT_EQ(temp_directory(), std::filesystem::path("/var/tmp"));
#endif
}

}  // namespace
}  // namespace zu::platform
