#include "zu/platform/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "wide.h"

namespace zu::platform {
namespace {

HANDLE h(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// ERROR_FILE_EXISTS (80) and ERROR_ALREADY_EXISTS (183) both mean the name is taken.
std::error_code map_open_error() {
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
    return std::make_error_code(std::errc::file_exists);
  }
  return {static_cast<int>(code), std::system_category()};
}

// Renames by handle with POSIX semantics (Windows 10 1809 and later, NTFS):
// the target is replaced even while others hold it open with delete sharing,
// and their handles keep reading the replaced file. Elsewhere the call fails
// (ERROR_INVALID_PARAMETER or ERROR_NOT_SUPPORTED) and nothing changes.
DWORD rename_with_posix_semantics(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  const std::wstring target = win32::file_call_path(std::filesystem::absolute(to, ec));
  if (ec) return ERROR_INVALID_PARAMETER;
  HANDLE file = CreateFileW(win32::file_call_path(from).c_str(), DELETE | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  constexpr DWORD replace_if_exists = 0x1;                                     // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
  constexpr DWORD posix_semantics = 0x2;                                       // FILE_RENAME_FLAG_POSIX_SEMANTICS
  constexpr auto rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);  // FileRenameInfoEx
  const std::size_t size = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(size);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = replace_if_exists | posix_semantics;  // the Flags member shares the place of ReplaceIfExists
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  target.copy(info->FileName, target.size());
  const bool ok = SetFileInformationByHandle(file, rename_info_ex, info, static_cast<DWORD>(size)) != 0;
  const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  return error;
}

bool busy(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// A positioned write on a synchronous handle leaves the file pointer after
// the bytes it moved, unlike pwrite; the pointer is what write_all continues
// from. This puts it back where it was when it ends. Positioned reads do not
// keep it (see read_at).
class FilePointerKeeper {
 public:
  explicit FilePointerKeeper(HANDLE file) : file_(file) {
    kept_ = SetFilePointerEx(file_, LARGE_INTEGER{}, &position_, FILE_CURRENT) != 0;
  }
  ~FilePointerKeeper() {
    if (kept_) SetFilePointerEx(file_, position_, nullptr, FILE_BEGIN);
  }
  FilePointerKeeper(const FilePointerKeeper&) = delete;
  FilePointerKeeper& operator=(const FilePointerKeeper&) = delete;

 private:
  HANDLE file_;
  LARGE_INTEGER position_{};
  bool kept_ = false;
};

}  // namespace

File File::open(const std::filesystem::path& path, OpenMode mode, std::error_code& ec) {
  DWORD access = 0;
  DWORD disposition = 0;
  switch (mode) {
    case OpenMode::read:
      access = GENERIC_READ;
      disposition = OPEN_EXISTING;
      break;
    case OpenMode::read_write:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_EXISTING;
      break;
    case OpenMode::write_truncate:
      access = GENERIC_WRITE;
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::create_new:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    case OpenMode::read_write_no_link:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_EXISTING;
      break;
  }
  const bool no_link = mode == OpenMode::read_write_no_link;
  // A reparse point is opened as itself, not followed, and then refused.
  const DWORD flags = no_link ? FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
  HANDLE handle =
      CreateFileW(win32::file_call_path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ec = map_open_error();
    return {};
  }
  if (no_link) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(handle);
      ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return {};
    }
  }
  ec.clear();
  return File(reinterpret_cast<std::intptr_t>(handle));
}

bool File::is_open() const { return handle_ != invalid; }

// ReadFile with an OVERLAPPED offset on a handle not opened for overlapped
// I/O reads at that offset and leaves the file pointer after the bytes read.
// Nothing relies on the pointer of a handle that is read this way: files
// written with write_all are never read through the same handle, and
// several threads read one archive handle at once, for whom a saved and
// restored pointer would be meaningless anyway. Not keeping it saves two
// system calls per read, which a check of tens of thousands of small files
// notices.
std::error_code File::read_at(std::uint64_t offset, std::span<std::byte> out, std::size_t& got) const {
  got = 0;
  while (got < out.size()) {
    OVERLAPPED ov{};
    const std::uint64_t pos = offset + got;
    ov.Offset = static_cast<DWORD>(pos);
    ov.OffsetHigh = static_cast<DWORD>(pos >> 32);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(h(handle_), out.data() + got, chunk, &n, &ov)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return win32::last_error();
    }
    if (n == 0) break;
    got += n;
  }
  return {};
}

std::error_code File::read_exact_at(std::uint64_t offset, std::span<std::byte> out) const {
  std::size_t got = 0;
  if (auto ec = read_at(offset, out, got)) return ec;
  if (got != out.size()) return std::make_error_code(std::errc::io_error);
  return {};
}

std::error_code File::write_all(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h(handle_), data.data() + done, chunk, &n, nullptr)) return win32::last_error();
    done += n;
  }
  return {};
}

std::error_code File::write_all_at(std::uint64_t offset, std::span<const std::byte> data) {
  std::size_t done = 0;
  const FilePointerKeeper keeper(h(handle_));
  while (done < data.size()) {
    OVERLAPPED ov{};
    const std::uint64_t pos = offset + done;
    ov.Offset = static_cast<DWORD>(pos);
    ov.OffsetHigh = static_cast<DWORD>(pos >> 32);
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h(handle_), data.data() + done, chunk, &n, &ov)) return win32::last_error();
    done += n;
  }
  return {};
}

std::error_code File::flush() {
  if (!FlushFileBuffers(h(handle_))) return win32::last_error();
  return {};
}

// Windows' cache manager already writes changed pages out in the background,
// a little every second; there is no call to hurry a range.
void File::start_writeback(std::uint64_t /*offset*/, std::uint64_t /*length*/) const {}

std::error_code File::truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(h(handle_), FileEndOfFileInfo, &info, sizeof(info))) {
    return win32::last_error();
  }
  return {};
}

std::error_code File::size(std::uint64_t& out) const {
  LARGE_INTEGER li{};
  if (!GetFileSizeEx(h(handle_), &li)) return win32::last_error();
  out = static_cast<std::uint64_t>(li.QuadPart);
  return {};
}

std::error_code File::close() {
  if (handle_ == invalid) return {};
  if (!CloseHandle(h(std::exchange(handle_, invalid)))) return win32::last_error();
  return {};
}

// Windows has no general in-kernel copy of a byte range between two handles;
// the bytes go through a bounded buffer.
std::error_code copy_range(const File& from, std::uint64_t from_offset, File& to, std::uint64_t to_offset,
                           std::uint64_t length) {
  constexpr std::uint64_t chunk = std::uint64_t{4} << 20;
  std::vector<std::byte> buffer(static_cast<std::size_t>(std::min(length, chunk)));
  for (std::uint64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min(length - done, chunk));
    const std::span<std::byte> part(buffer.data(), n);
    if (auto ec = from.read_exact_at(from_offset + done, part)) return ec;
    if (auto ec = to.write_all_at(to_offset + done, part)) return ec;
    done += n;
  }
  return {};
}

std::error_code same_file(const File& a, const File& b, bool& same) {
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  if (!GetFileInformationByHandle(h(a.native_handle()), &ia)) return win32::last_error();
  if (!GetFileInformationByHandle(h(b.native_handle()), &ib)) return win32::last_error();
  same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
  return {};
}

void set_binary_stdout() { _setmode(_fileno(stdout), _O_BINARY); }

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A target someone has open cannot be replaced by MoveFileExW. Renaming by
  // handle with POSIX semantics can when they share deletion; a scanner or
  // indexer that opened the file without it closes it again within moments.
  const std::wstring source = win32::file_call_path(from);
  const std::wstring target = win32::file_call_path(to);
  DWORD error = ERROR_SUCCESS;
  for (const DWORD pause_ms : {0, 10, 20, 40, 80, 160, 320, 400}) {
    Sleep(pause_ms);
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    error = GetLastError();
    if (!busy(error)) break;
    if (rename_with_posix_semantics(from, to) == ERROR_SUCCESS) return {};
  }
  return {static_cast<int>(error), std::system_category()};
}

}  // namespace zu::platform
