/*
 * Checks whether a file's access list lets broad groups read it, and writes a new file whose
 * access list admits only its owner. readable_by_others walks the allow entries of the list,
 * looking for read rights granted to the world, authenticated-users or built-in users groups.
 * write_private_file_new sets the restricted descriptor at creation, so the file exists only with
 * that list. It deletes the file again if the write or flush fails.
 */
#include "zu/platform/file_privacy.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include "wide.h"

namespace zu::platform {
namespace {

// Any one of these bits in an allow entry counts as read access.
constexpr ACCESS_MASK read_rights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

bool is_broad_group(PSID sid) {
  // A SID is built for each group and compared; a failed build just skips that group.
  for (const WELL_KNOWN_SID_TYPE type : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid}) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    if (CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
  }
  return false;
}

}  // namespace

std::error_code readable_by_others(const std::filesystem::path& path, bool& readable) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD rc = GetNamedSecurityInfoW(win32::file_call_path(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, &dacl, nullptr, &descriptor);
  // On failure, readable is left as the caller set it.
  if (rc != ERROR_SUCCESS) return {static_cast<int>(rc), std::system_category()};
  readable = dacl == nullptr;  // no access list: everyone may do anything
  // Stops at the first matching entry. Deny entries and other entry types are skipped, not weighed
  // against the allows.
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !readable; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & read_rights) != 0 && is_broad_group(&allowed->SidStart)) readable = true;
  }
  LocalFree(descriptor);
  return {};
}

std::error_code write_private_file_new(const std::filesystem::path& path, std::string_view bytes) {
  // Protected access list with one entry: full access for the file's owner.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return win32::last_error();
  }
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  HANDLE handle = CreateFileW(win32::file_call_path(path).c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  std::error_code ec;
  if (handle == INVALID_HANDLE_VALUE) {
    // An existing file is reported with the portable file_exists code, so callers can tell it from
    // other failures. CREATE_NEW never overwrites.
    ec = GetLastError() == ERROR_FILE_EXISTS ? std::make_error_code(std::errc::file_exists) : win32::last_error();
    LocalFree(descriptor);
    return ec;
  }
  LocalFree(descriptor);
  DWORD written = 0;
  if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    ec = win32::last_error();
  }
  if (!ec && !FlushFileBuffers(handle)) ec = win32::last_error();
  CloseHandle(handle);
  // A short or failed write leaves no partial file behind.
  if (ec) DeleteFileW(win32::file_call_path(path).c_str());
  return ec;
}

}  // namespace zu::platform
