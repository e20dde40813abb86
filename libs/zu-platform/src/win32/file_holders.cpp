/*
 * Finds which other processes get in the way of a file. processes_holding asks a Restart Manager
 * session which processes have the file registered as in use. processes_running walks a process
 * snapshot and keeps those whose executable image opens to the same file as the given path.
 * RestartSession and OwnedHandle release the session or handles on every early return.
 * is_sharing_conflict tells callers whether an error code is one of the sharing or lock failures
 * that make these lookups worth doing. The calling process is left out of both lists.
 */
#include "zu/platform/file_holders.h"

#include <windows.h>
// After windows.h:
#include <restartmanager.h>
#include <tlhelp32.h>

#include <string>

#include "wide.h"

namespace zu::platform {
namespace {

// One Restart Manager session, ended when it goes.
class RestartSession {
 public:
  // The session key buffer is filled by the call but not kept; only the handle is stored, and
  // open_ records whether the handle must be ended.
  RestartSession() {
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    open_ = RmStartSession(&handle_, 0, key) == ERROR_SUCCESS;
  }
  ~RestartSession() {
    if (open_) RmEndSession(handle_);
  }
  RestartSession(const RestartSession&) = delete;
  RestartSession& operator=(const RestartSession&) = delete;

  [[nodiscard]] bool open() const { return open_; }
  [[nodiscard]] DWORD handle() const { return handle_; }

 private:
  DWORD handle_ = 0;
  bool open_ = false;
};

// A handle from a call that reports failure as INVALID_HANDLE_VALUE.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  // Only INVALID_HANDLE_VALUE counts as failure, which is how CreateFileW and
  // CreateToolhelp32Snapshot report it.
  [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Returns the full image path of a process, or empty when the process cannot be opened or queried.
// The buffer holds 32768 wide characters, the longest extended-length path. size goes in as that
// capacity and comes back as the count of characters written, which the resize keeps.
std::wstring image_of(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  std::wstring image(32768, L'\0');
  auto size = static_cast<DWORD>(image.size());
  const bool ok = QueryFullProcessImageNameW(process, 0, image.data(), &size) != 0;
  CloseHandle(process);
  image.resize(ok ? size : 0);
  return image;
}

// Two paths name the same file when they open it (links and letter case
// taken into account by the system itself).
bool same_file_id(HANDLE a, HANDLE b) {
  // Volume serial plus 64-bit file index identify a file. If either query fails, the files count
  // as different.
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

HANDLE open_for_identity(const std::wstring& path) {
  // Read-attributes access with all sharing allowed, so a file that another process has open, or a
  // running executable, can still be opened. Backup semantics lets a folder open too.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool is_sharing_conflict(std::error_code ec) {
  // Codes from other categories are never counted as conflicts, even when their number matches.
  if (ec.category() != std::system_category()) return false;
  switch (static_cast<DWORD>(ec.value())) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return true;
    default: return false;
  }
}

std::vector<ProcessName> processes_holding(const std::filesystem::path& file) {
  RestartSession session;
  if (!session.open()) return {};
  const std::wstring path = win32::file_call_path(file);
  LPCWSTR files[] = {path.c_str()};
  // Exactly one file is registered, with no applications or services.
  if (RmRegisterResources(session.handle(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
  std::vector<RM_PROCESS_INFO> infos;
  UINT needed = 0;
  DWORD reasons = 0;
  // The list may grow between the two calls: asked again until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    // count goes in as the capacity of infos and comes back as the number of entries filled, while
    // needed reports the size to grow to. The first pass has capacity 0, so a file with holders
    // normally takes a second pass.
    UINT count = static_cast<UINT>(infos.size());
    const DWORD rc = RmGetList(session.handle(), &needed, &count, infos.data(), &reasons);
    if (rc == ERROR_SUCCESS) {
      infos.resize(count);
      break;
    }
    if (rc != ERROR_MORE_DATA) return {};
    infos.resize(needed);
  }
  std::vector<ProcessName> found;
  const DWORD self = GetCurrentProcessId();
  for (const RM_PROCESS_INFO& info : infos) {
    // The caller itself may hold the file; that is not reported.
    if (info.Process.dwProcessId == self) continue;
    found.push_back({info.Process.dwProcessId, win32::narrow(info.strAppName)});
  }
  return found;
}

std::vector<ProcessName> processes_running(const std::filesystem::path& executable) {
  const OwnedHandle wanted(open_for_identity(win32::file_call_path(executable)));
  if (!wanted.valid()) return {};
  const OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return {};
  std::vector<ProcessName> found;
  const DWORD self = GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // Process id 0 has no image to compare.
    if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
    const std::wstring image = image_of(entry.th32ProcessID);
    if (image.empty()) continue;
    // Images are compared by opening both files rather than as text, so different spellings of one
    // executable path still match.
    const OwnedHandle candidate(open_for_identity(win32::file_call_path(image)));
    if (candidate.valid() && same_file_id(candidate.get(), wanted.get())) {
      found.push_back({entry.th32ProcessID, win32::narrow(entry.szExeFile)});
    }
  }
  return found;
}

}  // namespace zu::platform
