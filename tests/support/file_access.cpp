#include "support/file_access.h"

#include <stdexcept>
#include <string>

#include "support/temp_dir.h"
#include "zu/platform/file_privacy.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#endif

namespace zu::test {

#ifdef _WIN32

namespace {

// The current user's SID in its text form ("S-1-5-21-…").
std::wstring current_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) throw std::runtime_error("cannot open the token");
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  const bool got = GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != 0;
  CloseHandle(token);
  LPWSTR text = nullptr;
  if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    throw std::runtime_error("cannot read the user's SID");
  }
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// `extra` entries come first: a deny entry must precede the allow entries.
void set_access_list(const std::filesystem::path& path, const std::wstring& extra_before,
                     const std::wstring& extra_after) {
  const std::wstring sddl = L"D:P" + extra_before + L"(A;;FA;;;" + current_user_sid() + L")" + extra_after;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    throw std::runtime_error("cannot make an access list");
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  std::wstring name = path.wstring();
  const DWORD rc = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, dacl, nullptr);
  LocalFree(descriptor);
  if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot set the access list of " + path.string());
}

}  // namespace

// The file is made again, private from its creation, as the tool makes its
// own key files: wine keeps no access list that is set on an existing file
// (it reads one back from the Unix mode, which it does not narrow).
void restrict_to_owner(const std::filesystem::path& path) {
  const std::string content = read_file(path);
  std::filesystem::remove(path);
  if (platform::write_private_file_new(path, content)) {
    throw std::runtime_error("cannot write " + path.string());
  }
}
void let_others_read(const std::filesystem::path& path) { set_access_list(path, L"", L"(A;;FR;;;WD)"); }

bool forbid_running(const std::filesystem::path& path) {
  set_access_list(path, L"(D;;0x20;;;WD)", L"");  // 0x20: FILE_EXECUTE
  HANDLE probe = CreateFileW(path.c_str(), FILE_EXECUTE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(probe);
  return false;
}

#else

void restrict_to_owner(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

void let_others_read(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
}

bool forbid_running(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return ::access(path.c_str(), X_OK) != 0;
}

#endif

}  // namespace zu::test
