// The instance lock: ".zupatcher.lock" in the game folder holds the owner's
// process id, so only one update or repair changes a folder at a time. A lock
// left by a process that no longer runs is detected and replaced.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "zu/error.h"
#include "zu/platform/file.h"

namespace zu {

inline constexpr std::string_view lock_file_name = ".zupatcher.lock";

// The held lock. Destruction releases it: the file is deleted, then the
// handle closed (errors of both ignored), on every way out of a run.
class InstanceLock {
 public:
  InstanceLock(std::filesystem::path path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}
  ~InstanceLock() { release(); }
  InstanceLock(InstanceLock&& other) noexcept : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
  InstanceLock& operator=(InstanceLock&&) = delete;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  void release();

 private:
  std::filesystem::path path_;
  platform::File file_;
};

// The owner recorded in a lock file's text: a decimal u32 after trimming
// white space (a leading "+" allowed); nullopt makes the lock stale.
std::optional<std::uint32_t> parse_lock_owner(std::string_view text);

Result<InstanceLock> acquire_instance_lock(const std::filesystem::path& game_dir);

// How often a run waiting for the work folder looks again.
inline constexpr std::chrono::milliseconds work_folder_lock_poll{200};

// The same lock in a server's work folder (which must exist): its partial
// downloads and staged content are shared by every run for that server,
// whichever game folder it updates, so one run at a time uses it. While a
// running process holds it, `keep_waiting` is asked with that process's id
// before every further look; when it answers false the acquisition fails
// with "another ZUPatcher run is using the work folder {folder} (pid {pid})".
Result<InstanceLock> acquire_work_folder_lock(const std::filesystem::path& work_dir,
                                              const std::function<bool(std::uint32_t holder)>& keep_waiting);

}  // namespace zu
