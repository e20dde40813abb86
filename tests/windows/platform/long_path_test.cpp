// The Win32 file calls of the platform layer in a folder whose path is far
// past MAX_PATH: each call takes the extended-length form of such a path.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/windows_test.h"
#include "zu/platform/disk_space.h"
#include "zu/platform/file.h"
#include "zu/platform/file_stamp.h"
#include "zu/platform/file_system.h"
#include "zu/platform/mapped_view.h"
#include "zu/platform/real_path.h"

namespace zu::platform {
namespace {

namespace fs = std::filesystem;

// Nested folders below `base` until the path is at least `length` long.
std::vector<fs::path> deep_folders(const fs::path& base, std::size_t length) {
  std::vector<fs::path> folders;
  fs::path at = base;
  while (at.native().size() < length) {
    at /= L"carpeta-" + std::to_wstring(folders.size()) + L"-con-un-nombre-largo";
    folders.push_back(at);
  }
  return folders;
}

// Removes the deep folders from the deepest up (the test folder's own
// clean-up goes through the standard library, which cannot reach them).
class LongPathFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
      for (const auto* name : {L"a.bin", L"b.bin", L"c.bin"}) file_system::remove(*it / name, ignored);
      file_system::remove(*it, ignored);
    }
  }

  wintest::TempFolder base_{L"zu-long-path"};
  std::vector<fs::path> folders_ = deep_folders(base_.path(), 300);
  fs::path deep_ = folders_.back();
};

std::span<const std::byte> text_bytes(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST_F(LongPathFolder, FoldersAreMadeQueriedAndRemoved) {
  ASSERT_GE(deep_.native().size(), 300u);
  std::error_code ec;
  EXPECT_TRUE(file_system::create_directories(deep_, ec)) << ec.message();
  EXPECT_FALSE(file_system::create_directories(deep_, ec)) << "made twice";
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_EQ(file_system::status(deep_, ec).type(), fs::file_type::directory) << ec.message();
  EXPECT_EQ(file_system::symlink_status(deep_, ec).type(), fs::file_type::directory) << ec.message();
  EXPECT_TRUE(file_system::exists(deep_, ec));
  std::uint64_t free_bytes = 0;
  EXPECT_FALSE(free_disk_space(deep_, free_bytes)) << "free space of a deep folder";
  EXPECT_GT(free_bytes, 0u);
  // A missing name below it is reported as missing, not as an error of length.
  EXPECT_EQ(file_system::status(deep_ / L"nada", ec).type(), fs::file_type::not_found);
  EXPECT_FALSE(file_system::exists(deep_ / L"nada", ec));
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(file_system::remove(deep_, ec)) << ec.message();
  EXPECT_FALSE(file_system::exists(deep_, ec));
}

TEST_F(LongPathFolder, FilesAreWrittenReplacedMappedCopiedAndDeleted) {
  std::error_code ec;
  ASSERT_TRUE(file_system::create_directories(deep_, ec)) << ec.message();
  const fs::path a = deep_ / L"a.bin";
  const fs::path b = deep_ / L"b.bin";
  const fs::path c = deep_ / L"c.bin";
  const std::string content = "contenido de un archivo muy adentro";
  {
    File file = File::open(a, OpenMode::create_new, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_FALSE(file.write_all(text_bytes(content)));
    ASSERT_FALSE(file.flush());
  }
  EXPECT_EQ(file_system::file_size(a, ec), content.size()) << ec.message();
  const auto stamp = file_stamp(a);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->size, content.size());

  ASSERT_FALSE(replace_file(a, b));
  EXPECT_FALSE(file_system::exists(a, ec));
  ASSERT_TRUE(file_system::copy_file_over(b, c, ec)) << ec.message();
  // A replace over an existing target, as an update installs a file.
  ASSERT_FALSE(replace_file(c, b));

  {
    File file = File::open(b, OpenMode::read, ec);
    ASSERT_FALSE(ec) << ec.message();
    const MappedView view = MappedView::map(file, 0, content.size(), ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto mapped = view.bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.data()), mapped.size()), content);
  }
  // Closed first: an open file is only marked for deletion.
  EXPECT_TRUE(file_system::remove(b, ec)) << ec.message();
  EXPECT_FALSE(file_system::remove(b, ec)) << "removed twice";
  EXPECT_FALSE(ec) << ec.message();
}

TEST_F(LongPathFolder, RealPathOfADeepFile) {
  // Wine's GetFinalPathNameByHandleW fails with ERROR_MORE_DATA past MAX_PATH
  // whatever the buffer; the safe-path check then compares the paths as given.
  ZU_SKIP_UNDER_WINE("GetFinalPathNameByHandleW of a path past MAX_PATH");
  std::error_code ec;
  ASSERT_TRUE(file_system::create_directories(deep_, ec)) << ec.message();
  ASSERT_TRUE(File::open(deep_ / L"a.bin", OpenMode::create_new, ec).is_open()) << ec.message();
  const fs::path real = real_path(deep_ / L"a.bin", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(real.filename(), L"a.bin");
  EXPECT_EQ(real.parent_path().filename(), deep_.filename());
}

}  // namespace
}  // namespace zu::platform
