/*
 * Provides the std::filesystem queries and changes the program needs on top of Win32 calls, with
 * every path passed through file_call_path. own_facts reads attributes without following a final
 * link; followed_facts also opens the target when the path is a reparse point. status, file_size
 * and exists build on the followed form, while symlink_status and remove use the path's own
 * attributes. Failures become std::errc codes for missing paths and system codes otherwise, as
 * std::filesystem reports them.
 */
#include "zu/platform/file_system.h"

#include <windows.h>

#include <string>

#include "wide.h"

namespace zu::platform::file_system {
namespace {

using std::filesystem::file_status;
using std::filesystem::file_type;
using std::filesystem::perms;

// Every error that means some part of the path does not exist, including an unusable name, drive
// or network share.
bool means_missing(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return true;
    default: return false;
  }
}

// The status for a failed call: not_found with the portable code when the
// path leads nowhere, as std::filesystem reports it; otherwise none.
file_status failed_status(DWORD error, std::error_code& ec) {
  if (means_missing(error)) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return file_status(file_type::not_found);
  }
  ec = {static_cast<int>(error), std::system_category()};
  return file_status(file_type::none);
}

struct Facts {
  DWORD attributes = 0;
  std::uint64_t size = 0;
};

file_status status_of(DWORD attributes) {
  // The read-only attribute maps to all permissions minus the three write bits, and anything that
  // is not a folder is called regular. Example: a read-only file gives 0555 in octal.
  const file_type type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_type::directory : file_type::regular;
  constexpr perms writable = perms::owner_write | perms::group_write | perms::others_write;
  return file_status(type, (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? perms::all & ~writable : perms::all);
}

// The attributes and size of what `path` names, a link at its end not followed.
bool own_facts(const std::wstring& path, Facts& facts, DWORD& error) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    error = GetLastError();
    return false;
  }
  facts.attributes = data.dwFileAttributes;
  // Size from two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
  facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return true;
}

// The same for what a link at the end of `path` leads to: the system opens
// the target and answers for it.
bool followed_facts(const std::wstring& path, Facts& facts, DWORD& error) {
  if (!own_facts(path, facts, error)) return false;
  // Plain files skip the open; only reparse points pay for it.
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the link, so the answer is about its
  // target. A link whose target is missing fails here with that target's error.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  error = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) return false;
  facts.attributes = info.dwFileAttributes;
  facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return true;
}

// Symbolic links and junctions are name surrogates; other reparse points
// (cloud placeholders, deduplicated files) stand for the file itself.
bool is_link(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  // The directory-listing entry carries the reparse tag in dwReserved0, which the attributes alone
  // do not give.
  HANDLE found = FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
}

}  // namespace

file_status status(const std::filesystem::path& path, std::error_code& ec) {
  const std::wstring call = win32::file_call_path(path);
  Facts facts;
  DWORD error = ERROR_SUCCESS;
  if (!followed_facts(call, facts, error)) return failed_status(error, ec);
  ec.clear();
  return status_of(facts.attributes);
}

file_status symlink_status(const std::filesystem::path& path, std::error_code& ec) {
  const std::wstring call = win32::file_call_path(path);
  Facts facts;
  DWORD error = ERROR_SUCCESS;
  if (!own_facts(call, facts, error)) return failed_status(error, ec);
  ec.clear();
  // Only name-surrogate reparse points report as symlink; a cloud placeholder keeps its file or
  // folder type.
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && is_link(call)) return file_status(file_type::symlink);
  return status_of(facts.attributes);
}

bool exists(const std::filesystem::path& path, std::error_code& ec) {
  const file_status found = file_system::status(path, ec);
  // A missing path is an answer rather than an error, so exists returns false with a clear code.
  // Other failures keep their code.
  if (found.type() == file_type::not_found) ec.clear();
  return std::filesystem::exists(found);
}

std::uintmax_t file_size(const std::filesystem::path& path, std::error_code& ec) {
  const std::wstring call = win32::file_call_path(path);
  Facts facts;
  DWORD error = ERROR_SUCCESS;
  if (!followed_facts(call, facts, error)) {
    failed_status(error, ec);
    // Errors return the all-ones value, as std::filesystem::file_size does.
    return static_cast<std::uintmax_t>(-1);
  }
  if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return static_cast<std::uintmax_t>(-1);
  }
  ec.clear();
  return facts.size;
}

bool remove(const std::filesystem::path& path, std::error_code& ec) {
  const std::wstring call = win32::file_call_path(path);
  Facts facts;
  DWORD error = ERROR_SUCCESS;
  // own_facts, so that a link is removed itself and never resolved.
  if (!own_facts(call, facts, error)) {
    // Removing what is not there is no error: false with a cleared code.
    if (means_missing(error)) {
      ec.clear();
      return false;
    }
    ec = {static_cast<int>(error), std::system_category()};
    return false;
  }
  // A link to a folder is removed as a folder; its target is left alone.
  const bool folder = (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!(folder ? RemoveDirectoryW(call.c_str()) : DeleteFileW(call.c_str()))) {
    ec = win32::last_error();
    return false;
  }
  ec.clear();
  return true;
}

bool create_directories(const std::filesystem::path& path, std::error_code& ec) {
  std::error_code probe;
  // probe keeps the status failure apart from ec, which the recursion and the final create still
  // set.
  const file_status found = file_system::status(path, probe);
  if (found.type() == file_type::directory) {
    ec.clear();
    return false;
  }
  if (found.type() != file_type::not_found) {
    // Something that is not a folder is in the way, or the status query failed for a reason other
    // than missing.
    ec = probe ? probe : std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  // Up to a root, or to the first name of a relative path.
  if (const auto parent = path.parent_path(); !parent.empty() && parent != path) {
    // Parents first, so each CreateDirectoryW finds its parent present. Example: a\b\c with
    // nothing there makes a, then a\b, then a\b\c.
    file_system::create_directories(parent, ec);
    if (ec) return false;
  }
  if (!CreateDirectoryW(win32::file_call_path(path).c_str(), nullptr)) {
    const DWORD error = GetLastError();
    // Made meanwhile by someone else: what was asked for is there.
    if (error == ERROR_ALREADY_EXISTS && file_system::status(path, probe).type() == file_type::directory) {
      ec.clear();
      return false;
    }
    ec = {static_cast<int>(error), std::system_category()};
    return false;
  }
  ec.clear();
  // True only when this call created the last folder.
  return true;
}

bool copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& ec) {
  // FALSE for bFailIfExists, so an existing destination is overwritten.
  if (!CopyFileW(win32::file_call_path(from).c_str(), win32::file_call_path(to).c_str(), FALSE)) {
    ec = win32::last_error();
    return false;
  }
  ec.clear();
  return true;
}

}  // namespace zu::platform::file_system
