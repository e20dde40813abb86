#include "zu/platform/user_folders.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zu::platform {
namespace {

TEST(UserFolders, DataBaseFollowsLocalAppDataOrTheWorkingFolder) {
  {
    test::ScopedEnv env("LOCALAPPDATA", "/home/p/AppData/Local");
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("/home/p/AppData/Local"));
  }
  {
    test::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("."));
  }
  {
    test::ScopedEnv env("LOCALAPPDATA", "/tmp/\xff\xfe");  // not valid Unicode
    EXPECT_EQ(local_app_data_base(), std::filesystem::path("."));
  }
  test::ScopedEnv tmp("TMPDIR", "/var/tmp");
  EXPECT_EQ(temp_directory(), std::filesystem::path("/var/tmp"));
}

}  // namespace
}  // namespace zu::platform
