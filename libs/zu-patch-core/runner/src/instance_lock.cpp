#include "zu/instance_lock.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <span>
#include <thread>

#include "zu/file_io.h"
#include "zu/platform/file_system.h"
#include "zu/platform/process_info.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The lock file's text. An empty file may belong to a process that has just
// created it and is about to write its pid: give it a moment before taking
// the lock as stale, or two processes starting together would both win.
std::optional<std::string> read_lock_text(const std::filesystem::path& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    auto text = read_file_text(path);
    if (!text.ok()) return std::nullopt;
    if (!text->empty()) return *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::string();
}

// Whether the lock at `path` belongs to a process that still runs.
bool owner_alive(const std::optional<std::string>& text, std::uint32_t& owner) {
  if (!text) return false;
  const auto pid = parse_lock_owner(*text);
  if (!pid) return false;
  owner = *pid;
  return platform::process_alive(*pid);
}

Status write_owner(platform::File& file) {
  const std::string content = fmt::format("{}\n", platform::current_process_id());
  if (auto ec = file.write_all(std::as_bytes(std::span(content)))) return Error(ec.message());
  if (auto ec = file.flush()) return Error(ec.message());
  return ok();
}

}  // namespace

void InstanceLock::release() {
  if (path_.empty()) return;
  std::error_code ignored;
  platform::file_system::remove(path_, ignored);
  (void)file_.close();
  path_.clear();
}

std::optional<std::uint32_t> parse_lock_owner(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// One try at a lock file: the lock, or the running process that holds it.
struct LockAttempt {
  std::optional<InstanceLock> lock;
  std::uint32_t holder = 0;
};

Result<LockAttempt> try_lock(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::create_new, ec);
  if (ec) {
    if (ec != std::errc::file_exists) return Error(ec.message());
    std::uint32_t owner = 0;
    const auto text = read_lock_text(path);
    if (owner_alive(text, owner)) return LockAttempt{std::nullopt, owner};
    // Delete only the stale lock that was read, not one another process has
    // put in its place meanwhile.
    std::error_code ignored;
    const auto current = read_file_text(path);
    if (!text || (current.ok() && *current == *text)) platform::file_system::remove(path, ignored);
    file = platform::File::open(path, platform::OpenMode::create_new, ec);
    if (ec) return Error(ec.message()).context("acquire instance lock after stale cleanup");
  }
  // A failed write leaves the file behind, as a crash would; the next run finds it stale.
  ZU_TRY(write_owner(file));
  LockAttempt taken;
  taken.lock.emplace(path, std::move(file));
  return taken;
}

}  // namespace

Result<InstanceLock> acquire_instance_lock(const std::filesystem::path& game_dir) {
  std::error_code ec;
  platform::file_system::create_directories(game_dir, ec);
  if (ec) return Error(ec.message());
  ZU_TRY_ASSIGN(LockAttempt attempt, try_lock(game_dir / lock_file_name));
  if (!attempt.lock) return Error(fmt::format("another ZUPatcher instance is running (pid {})", attempt.holder));
  return std::move(*attempt.lock);
}

Result<InstanceLock> acquire_work_folder_lock(const std::filesystem::path& work_dir,
                                              const std::function<bool(std::uint32_t holder)>& keep_waiting) {
  const auto path = work_dir / lock_file_name;
  for (;;) {
    ZU_TRY_ASSIGN(LockAttempt attempt, try_lock(path));
    if (attempt.lock) return std::move(*attempt.lock);
    if (!keep_waiting(attempt.holder)) {
      return Error(fmt::format("another ZUPatcher run is using the work folder {} (pid {})",
                               platform::path_to_utf8(work_dir), attempt.holder));
    }
    std::this_thread::sleep_for(work_folder_lock_poll);
  }
}

}  // namespace zu
