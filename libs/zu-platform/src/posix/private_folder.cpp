/*
 * Creates a folder path one component at a time, makes sure its last components belong to the
 * current user, and tells whether an open file is a single-linked regular file of that user.
 * make_private_folder walks down from the root and holds a descriptor to each folder it reaches.
 * It creates missing folders with mode 0700 and has judge_own_folder rate the checked ones from
 * their unfollowed stat facts. It returns the first refusal, with that component's path and a
 * reason. Fd closes each descriptor once the walk moves past it.
 */
#include "zu/platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace zu::platform {
namespace {

// A descriptor closed on destruction.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // Swapping hands the old descriptor to other, which closes it when it is destroyed.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Components that are only passed through are opened for the walk alone,
// which needs no read permission where the system allows it.
#ifdef O_PATH
constexpr int walk_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int walk_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

FolderFacts facts_of(const struct stat& st) {
  // 07777 keeps the permission bits together with setuid, setgid and sticky.
  return {S_ISLNK(st.st_mode), S_ISDIR(st.st_mode), static_cast<std::uint32_t>(st.st_uid),
          static_cast<std::uint32_t>(st.st_mode & 07777)};
}

FolderRefusal system_refusal(const std::filesystem::path& component, int error) {
  return {component, std::error_code(error, std::generic_category()).message()};
}

// Gives text only for refusing verdicts; usable and tighten never reach a refusal.
std::string reason_of(FolderVerdict verdict, const struct stat& st) {
  switch (verdict) {
    case FolderVerdict::link: return "is a link";
    case FolderVerdict::not_a_folder: return "is not a folder";
    case FolderVerdict::foreign_owner: return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    case FolderVerdict::usable:
    case FolderVerdict::tighten: break;
  }
  return {};
}

}  // namespace

// The walk goes from the root through descriptors (openat), so a component
// swapped for a link after it was checked is not followed.
std::optional<FolderRefusal> make_private_folder(const std::filesystem::path& folder, std::size_t owned_components) {
  std::error_code ec;
  // Normalizing removes dot and dot-dot parts, so the walk below only ever goes downward by name.
  const auto full = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec) return FolderRefusal{folder, ec.message()};
  std::vector<std::filesystem::path> names;
  for (const auto& part : full.relative_path()) {
    if (!part.empty()) names.push_back(part);
  }
  // With names a, b, c, d and owned_components 2, first_owned is 2, so c and d are checked; a
  // count larger than the path checks every component.
  const std::size_t first_owned = names.size() > owned_components ? names.size() - owned_components : 0;
  std::filesystem::path reached = full.root_path();
  Fd dir(::open(reached.c_str(), walk_flags));
  if (!dir) return system_refusal(reached, errno);

  for (std::size_t i = 0; i < names.size(); ++i) {
    reached /= names[i];
    const char* name = names[i].c_str();
    bool must_check = i >= first_owned;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself, so judge_own_folder can refuse it.
    if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return system_refusal(reached, errno);
      // Made now, or by someone else at the same moment: checked either way.
      if (::mkdirat(dir.get(), name, 0700) != 0 && errno != EEXIST) return system_refusal(reached, errno);
      must_check = true;
      if (::fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return system_refusal(reached, errno);
    }
    FolderVerdict verdict = FolderVerdict::usable;
    if (must_check) {
      verdict = judge_own_folder(facts_of(st), static_cast<std::uint32_t>(::geteuid()));
      if (verdict != FolderVerdict::usable && verdict != FolderVerdict::tighten) {
        return FolderRefusal{reached, reason_of(verdict, st)};
      }
    }
    // Checked components are opened with O_NOFOLLOW; components that are only passed through use
    // walk_flags, which follow links.
    Fd next(::openat(dir.get(), name, must_check ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC : walk_flags));
    if (!next) return system_refusal(reached, errno);
    if (must_check) {
      struct stat opened {};
      if (::fstat(next.get(), &opened) != 0) return system_refusal(reached, errno);
      // Device and inode must match the stat that was judged, or a different folder was opened.
      if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        return FolderRefusal{reached, "was replaced while it was checked"};
      }
      // The mode is changed through the opened descriptor, so it lands on the folder that was
      // verified.
      if (verdict == FolderVerdict::tighten && ::fchmod(next.get(), 0700) != 0) return system_refusal(reached, errno);
    }
    dir = std::move(next);
  }
  return std::nullopt;
}

std::error_code is_own_plain_file(const File& file, bool& own) {
  struct stat st {};
  if (::fstat(static_cast<int>(file.native_handle()), &st) != 0) return {errno, std::generic_category()};
  // A second hard link would let the same file be reached from elsewhere, so own also requires
  // exactly one link.
  own = S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
  return {};
}

}  // namespace zu::platform
