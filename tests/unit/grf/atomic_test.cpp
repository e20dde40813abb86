// The atomic mode when the final rename fails: the archive stays as it was
// and the complete temporary archive stays beside it.
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

// An immutable file cannot be replaced by a rename, even by root. Setting
// the flag needs the privilege to do so; without it the test is skipped.
bool set_immutable(const std::filesystem::path& path, bool on) {
#ifdef __linux__
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
#else
  (void)path;
  (void)on;
  return false;
#endif
}

struct Immutable {
  std::filesystem::path path;
  bool set = set_immutable(path, true);
  ~Immutable() {
    if (set) set_immutable(path, false);
  }
};

TEST(GrfAtomicPut, FailedRenameLeavesTheArchiveAndTheCompleteTemporaryFile) {
  TempDir dir;
  TempDir expected;
  const auto path = dir / "data.grf";
  ASSERT_TRUE(put_entry(path, "a", bytes_of("first"), true).ok());
  ASSERT_TRUE(put_entry(expected / "data.grf", "a", bytes_of("first"), true).ok());
  ASSERT_TRUE(put_entry(expected / "data.grf", "b", bytes_of("second"), true).ok());
  const Bytes before = read_bytes(path);
  {
    Immutable lock{path};
    if (!lock.set) GTEST_SKIP() << "cannot make a file immutable here";
    const auto status = put_entry(path, "b", bytes_of("second"), true);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().render(), std::make_error_code(std::errc::operation_not_permitted).message());
  }
  EXPECT_EQ(read_bytes(path), before);
  ASSERT_TRUE(std::filesystem::exists(dir / "data.grf.tmp"));
  EXPECT_EQ(read_bytes(dir / "data.grf.tmp"), read_bytes(expected / "data.grf"));

  // The next put overwrites the leftover and goes through.
  ASSERT_TRUE(put_entry(path, "b", bytes_of("second"), true).ok());
  EXPECT_EQ(read_bytes(path), read_bytes(expected / "data.grf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));
}

}  // namespace
}  // namespace zu::test
