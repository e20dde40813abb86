#include "zu/platform/user_folders.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows keeps the environment in UTF-16, where an unpaired surrogate is
// not valid Unicode; set for one scope, then removed.
struct ScopedWideLocalAppData {
  explicit ScopedWideLocalAppData(const wchar_t* value) { ::_wputenv_s(L"LOCALAPPDATA", value); }
  ~ScopedWideLocalAppData() { ::_wputenv_s(L"LOCALAPPDATA", L""); }
};

TEST(UserFolders, DataBaseFollowsLocalAppDataOrTheWorkingFolder) {
  const test::ScopedEnv keep("LOCALAPPDATA", std::nullopt);  // restores the real value afterwards
  {
    test::ScopedEnv env("LOCALAPPDATA", "C:\\Users\\p\\AppData\\Local");
    EXPECT_EQ(local_app_data_base(), fs::path(L"C:\\Users\\p\\AppData\\Local"));
    EXPECT_EQ(former_data_base(), std::nullopt);
  }
  {
    const ScopedWideLocalAppData env(L"C:\\Users\\\xD800");
    EXPECT_EQ(local_app_data_base(), fs::path("."));
  }
  {
    test::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(local_app_data_base(), fs::path("."));
  }
  // The work folder's base is the per-user temporary folder: TMP first.
  test::ScopedEnv tmp("TMP", "C:\\Temp\\zu");
  EXPECT_EQ(temp_directory(), fs::path(L"C:\\Temp\\zu"));
  EXPECT_EQ(work_folder_base(), fs::path(L"C:\\Temp\\zu"));
}
#else
// The data folder never falls back to the current folder, and the work
// folder never to the shared temporary folder.
TEST(UserFolders, PosixBasesFollowTheUsersVariablesNeverASharedFolder) {
  const test::ScopedEnv home("HOME", "/home/p");
  const test::ScopedEnv state("XDG_STATE_HOME", std::nullopt);
  const test::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  const test::ScopedEnv tmp("TMPDIR", "/var/tmp");
  {
    test::ScopedEnv env("LOCALAPPDATA", "/home/p/AppData/Local");
    EXPECT_EQ(local_app_data_base(), fs::path("/home/p/AppData/Local"));
    EXPECT_EQ(former_data_base(), std::nullopt);
  }
  for (const auto& value : {std::optional<std::string>(std::nullopt), std::optional<std::string>("/tmp/\xff\xfe")}) {
    test::ScopedEnv env("LOCALAPPDATA", value);  // unset, or not valid Unicode
    EXPECT_EQ(local_app_data_base(), fs::path("/home/p/.local/state"));
    EXPECT_EQ(former_data_base(), fs::path("."));
  }
  EXPECT_EQ(work_folder_base(), fs::path("/home/p/.cache"));
  {
    test::ScopedEnv s("XDG_STATE_HOME", "/srv/state");
    test::ScopedEnv c("XDG_CACHE_HOME", "/srv/cache");
    test::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(local_app_data_base(), fs::path("/srv/state"));
    EXPECT_EQ(work_folder_base(), fs::path("/srv/cache"));
  }
  EXPECT_EQ(temp_directory(), fs::path("/var/tmp"));
}
#endif

// The choice itself, on any system: an XDG value counts only when absolute,
// HOME gives the XDG defaults, and nothing at all gives no folder.
TEST(UserFolders, PosixBaseRulesTable) {
  struct Case {
    const char* name;
    PosixFolderVariables vars;
    const char* data;
    const char* work;
  };
  const fs::path home = "/home/p";
  const Case cases[] = {
      {"home only", {std::nullopt, std::nullopt, std::nullopt, home}, "/home/p/.local/state", "/home/p/.cache"},
      {"xdg set", {std::nullopt, fs::path("/x/state"), fs::path("/x/cache"), home}, "/x/state", "/x/cache"},
      {"relative xdg ignored",
       {std::nullopt, fs::path("state"), fs::path("cache"), home},
       "/home/p/.local/state",
       "/home/p/.cache"},
      {"empty xdg ignored", {std::nullopt, fs::path(), fs::path(), home}, "/home/p/.local/state", "/home/p/.cache"},
      {"local app data wins", {fs::path("/l"), fs::path("/x/state"), std::nullopt, home}, "/l", "/home/p/.cache"},
      {"nothing known", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "", ""},
      {"relative home", {std::nullopt, std::nullopt, std::nullopt, fs::path("p")}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix_data_base(c.vars), fs::path(c.data)) << c.name;
    EXPECT_EQ(posix_work_base(c.vars), fs::path(c.work)) << c.name;
  }
}

}  // namespace
}  // namespace zu::platform
