#include "zu/platform/real_path.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "wide.h"

namespace zu::platform {
namespace {

struct HandleClose {
  using pointer = HANDLE;
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleClose>;

// GetFinalPathNameByHandleW answers in the long form: "\\?\C:\dir" or
// "\\?\UNC\server\share\dir"; the usual form compares with other paths.
std::wstring without_long_prefix(std::wstring path) {
  constexpr std::wstring_view unc = LR"(\\?\UNC\)";
  constexpr std::wstring_view local = LR"(\\?\)";
  if (path.starts_with(unc)) return LR"(\\)" + path.substr(unc.size());
  if (path.starts_with(local)) return path.substr(local.size());
  return path;
}

}  // namespace

// The standard library of this toolchain does not see links on Windows (its
// canonical() is lexical there), so the path is opened and the system asked
// for the file it reached.
std::filesystem::path real_path(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  // Backup semantics open folders too; no data access is asked for.
  UniqueHandle file(CreateFileW(win32::file_call_path(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    ec = win32::last_error();
    return {};
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      ec = win32::last_error();
      return {};
    }
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(without_long_prefix(std::move(buffer)));
    }
    buffer.resize(n);  // too small: n is the size needed, the terminator included
  }
}

}  // namespace zu::platform
