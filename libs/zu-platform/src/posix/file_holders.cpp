/*
 * Finds other processes that hold a file open or run a given executable by walking /proc: each
 * numeric entry is a process, its fd links and exe link are stat'ed and compared by device and
 * inode with the target, and the short command name comes from comm. Entries that cannot be read
 * are skipped without an error.
 */
#include "zu/platform/file_holders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>

namespace zu::platform {
namespace {

// The pid a /proc entry names, or 0 for the entries that are not processes.
std::uint32_t proc_pid(const std::filesystem::path& entry) {
  // Non-numeric names such as self or sys parse partly or not at all and give 0.
  const std::string name = entry.filename().string();
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // Requiring the parse to reach the end rejects names like "12abc".
  return error == std::errc() && end == name.data() + name.size() ? pid : 0;
}

std::string proc_name(const std::filesystem::path& proc_entry) {
  // comm holds the command name on one line; an unreadable file yields an empty name.
  std::ifstream in(proc_entry / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Calls `visit(pid, proc entry)` for every other process this user may see.
template <typename Visit>
void for_each_other_process(Visit visit) {
  const auto self = static_cast<std::uint32_t>(::getpid());
  std::error_code ec;
  // Iteration stops at the first directory error instead of throwing.
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::uint32_t pid = proc_pid(it->path());
    if (pid != 0 && pid != self) visit(pid, it->path());
  }
}

}  // namespace

// EBUSY or ETXTBSY (an executable in use) count as a sharing conflict only in the generic or
// system category; any other category gives false.
bool is_sharing_conflict(std::error_code ec) {
  return ec.category() == std::generic_category() || ec.category() == std::system_category()
             ? ec.value() == EBUSY || ec.value() == ETXTBSY
             : false;
}

std::vector<ProcessName> processes_holding(const std::filesystem::path& file) {
  struct stat wanted {};
  if (::stat(file.c_str(), &wanted) != 0) return {};
  std::vector<ProcessName> found;
  for_each_other_process([&](std::uint32_t pid, const std::filesystem::path& entry) {
    std::error_code ec;
    // The fd folder of a process this user may not inspect fails to open and the process is
    // skipped.
    for (std::filesystem::directory_iterator fd(entry / "fd", ec), end; !ec && fd != end; fd.increment(ec)) {
      struct stat target {};
      // stat follows the fd link to the open file itself, so the match holds whatever path the
      // file was opened by.
      if (::stat(fd->path().c_str(), &target) == 0 && same_inode(target, wanted)) {
        found.push_back({pid, proc_name(entry)});
        // One match per process is enough; returning leaves only this process's fd loop.
        return;
      }
    }
  });
  return found;
}

std::vector<ProcessName> processes_running(const std::filesystem::path& executable) {
  struct stat wanted {};
  if (::stat(executable.c_str(), &wanted) != 0) return {};
  std::vector<ProcessName> found;
  for_each_other_process([&](std::uint32_t pid, const std::filesystem::path& entry) {
    struct stat image {};
    // exe links to the program image, so the same inode means that process runs this executable.
    if (::stat((entry / "exe").c_str(), &image) == 0 && same_inode(image, wanted)) {
      found.push_back({pid, proc_name(entry)});
    }
  });
  return found;
}

}  // namespace zu::platform
