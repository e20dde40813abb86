#include "zu/platform/file_privacy.h"

#include <aclapi.h>
#include <windows.h>

#include "wide.h"

namespace zu::platform {
namespace {

constexpr ACCESS_MASK read_rights = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;

bool is_broad_group(PSID sid) {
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
  const DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                         &dacl, nullptr, &descriptor);
  if (rc != ERROR_SUCCESS) return {static_cast<int>(rc), std::system_category()};
  readable = dacl == nullptr;  // no access list: everyone may do anything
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

}  // namespace zu::platform
