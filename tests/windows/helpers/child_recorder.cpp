// The child program of the process tests. It records how it was started —
// its working folder, its pid and its arguments as the system's command-line
// rules split them — into a record file (UTF-8 fields, each ended by a NUL,
// written through a temporary name so a reader never sees half of it). The
// record is named by ZU_CHILD_RECORD or, when that is not set, in UTF-8 by
// the file "<this program>.record": a copy of this program standing in for
// the game names its record there. With ZU_CHILD_LOCK it first opens that
// file without sharing it (as a game holds its archives) and keeps it open to
// the end. With ZU_CHILD_HOLD it then waits until that file exists;
// ZU_CHILD_EXIT gives its exit code.
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring env(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return value;
}

void append_utf8(std::string& out, const std::wstring& text) {
  if (!text.empty()) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data() + at, n, nullptr, nullptr);
  }
  out.push_back('\0');
}

bool write_record(const std::wstring& path) {
  std::string record;
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring cwd(n, L'\0');
  cwd.resize(GetCurrentDirectoryW(n, cwd.data()));
  append_utf8(record, cwd);
  append_utf8(record, std::to_wstring(GetCurrentProcessId()));
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return false;
  for (int i = 1; i < argc; ++i) append_utf8(record, argv[i]);
  LocalFree(argv);

  const std::wstring tmp = path + L".part";
  HANDLE file = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) != 0 &&
                  written == record.size();
  CloseHandle(file);
  return ok && MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// The record path named beside this program, or empty.
std::wstring record_named_beside() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  HANDLE file = CreateFileW((self + L".record").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char bytes[4096];
  DWORD got = 0;
  const bool ok = ReadFile(file, bytes, sizeof bytes, &got, nullptr) != 0;
  CloseHandle(file);
  if (!ok || got == 0) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(got), nullptr, 0);
  std::wstring path(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(got), path.data(), n);
  return path;
}

}  // namespace

int main() {
  HANDLE locked = INVALID_HANDLE_VALUE;
  if (const std::wstring lock = env(L"ZU_CHILD_LOCK"); !lock.empty()) {
    locked = CreateFileW(lock.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (locked == INVALID_HANDLE_VALUE) return 101;
  }
  std::wstring record = env(L"ZU_CHILD_RECORD");
  if (record.empty()) record = record_named_beside();
  if (!record.empty() && !write_record(record)) return 100;
  const std::wstring hold = env(L"ZU_CHILD_HOLD");
  if (!hold.empty()) {
    for (int i = 0; i < 3000 && GetFileAttributesW(hold.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
  }
  if (locked != INVALID_HANDLE_VALUE) CloseHandle(locked);
  const std::wstring code = env(L"ZU_CHILD_EXIT");
  return code.empty() ? 0 : static_cast<int>(std::wcstol(code.c_str(), nullptr, 10));
}
