// A full disk for real: the game folder is a small tmpfs volume mounted by
// the test, and while `zupatch update` runs (after its free-space check has
// passed) another program takes every free byte of it, as a download in a
// browser would. The update must fail with status 1 and the system's "no
// space" error, leave the archive opening with every entry old or new and
// every loose file old or new; once the room is given back, a plain update
// must end equal to the publication. Skipped where the volume cannot be
// mounted (not root, no permission in a container).
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "tool_process.h"
#include "update_trial.h"

#ifndef _WIN32

namespace zu::test {
namespace {

constexpr std::uint64_t small_archive = std::uint64_t{4} << 20;
// Room on the volume beyond the installed old release: more than the
// update's free-space check asks for, so that the update starts.
constexpr std::uint64_t spare = std::uint64_t{32} << 20;

// A tmpfs mounted over a folder for the scope, or the reason it could not be.
class TmpfsMount {
 public:
  TmpfsMount(std::filesystem::path at, std::uint64_t bytes) : at_(std::move(at)) {
    if (::geteuid() != 0) {
      why_not_ = "mounting a volume needs root";
      return;
    }
    const std::string options = fmt::format("size={}", bytes);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_not_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why_not() const { return why_not_; }

  // Makes the volume `bytes` large (its files stay).
  [[nodiscard]] bool resize(std::uint64_t bytes) const {
    const std::string options = fmt::format("size={}", bytes);
    return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_not_;
};

std::uint64_t used_bytes(const std::filesystem::path& folder) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return 0;
  return (vfs.f_blocks - vfs.f_bfree) * vfs.f_frsize;
}

// Takes every free byte of the volume with one file; answers its size.
std::uint64_t fill_volume(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  std::uint64_t taken = 0;
  for (std::uint64_t step = std::uint64_t{64} << 20; step >= 4096;) {
    if (::fallocate(fd, 0, static_cast<off_t>(taken), static_cast<off_t>(step)) == 0) {
      taken += step;
    } else {
      step /= 2;
    }
  }
  ::close(fd);
  return taken;
}

class FullDisk : public UpdateTrial {
 protected:
  FullDisk() : UpdateTrial(small_archive) {}

  void SetUp() override {
    volume_ = std::make_unique<TmpfsMount>(pub_.game(), std::uint64_t{256} << 20);
    if (!volume_->mounted()) GTEST_SKIP() << volume_->why_not();
    UpdateTrial::SetUp();
    if (HasFatalFailure()) return;
    install_old_release();
  }

  std::unique_ptr<TmpfsMount> volume_;
};

TEST_F(FullDisk, AnUpdateThatFillsTheVolumeFailsClearlyAndFinishesOnceThereIsRoom) {
  if (HasFatalFailure()) return;
  // The moments the volume fills: when the first download is asked for (the
  // free-space check has passed), and when the archive writes begin.
  struct Moment {
    const char* what;
    std::string line_prefix;
  };
  for (const Moment& moment :
       {Moment{"at the first download", "GET "}, Moment{"at the archive writes", "Escribiendo archivos GRF..."}}) {
    SCOPED_TRACE(moment.what);
    reset_to_old_release();
    ASSERT_TRUE(volume_->resize(used_bytes(pub_.game()) + spare));
    const fs::path filler = pub_.game() / "filler.bin";
    std::uint64_t filled = 0;
    const auto run = run_tool(client_args("update"), [&](Seconds, const std::vector<OutputLine>& lines) {
      if (filled == 0 && std::any_of(lines.begin(), lines.end(),
                                     [&](const OutputLine& l) { return l.text.starts_with(moment.line_prefix); })) {
        filled = fill_volume(filler);
      }
      return false;
    });
    const std::string archive_state = describe_archive();
    const auto error = std::find_if(run.lines.rbegin(), run.lines.rend(),
                                    [](const OutputLine& l) { return l.text.starts_with("error: "); });
    fmt::print("full disk {}: {:.1f} MiB taken, status {}, {}, archive {}\n", moment.what,
               static_cast<double>(filled) / (1 << 20), run.exit_code ? std::to_string(*run.exit_code) : "signal",
               error != run.lines.rend() ? error->text : "no error line", archive_state);
    EXPECT_GT(filled, 0u);
    EXPECT_EQ(run.exit_code, 1) << run.output();
    EXPECT_NE(run.output().find("No space left on device"), std::string::npos) << run.output();
    EXPECT_EQ(archive_faults(), std::vector<std::string>{}) << archive_state;
    EXPECT_EQ(loose_faults(), std::vector<std::string>{});

    fs::remove(filler);  // the room is given back
    const auto finish = run_tool(client_args("update"));
    EXPECT_TRUE(finish.succeeded()) << finish.output();
    EXPECT_EQ(differences(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zu::test

#endif
