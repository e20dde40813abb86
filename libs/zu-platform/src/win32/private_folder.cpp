/*
 * Walks an absolute, normalised folder path from its root, creating each missing component, and
 * refuses the path with the component and a reason when a checked component is a link or not a
 * folder. Only the last owned_components components, plus any this call creates, go through
 * judge_own_folder; earlier ones need only be folders. is_own_plain_file tells whether an open
 * file is an ordinary file with a single hard link.
 */
#include "zu/platform/private_folder.h"

#include <windows.h>

#include <string>
#include <vector>

#include "wide.h"

namespace zu::platform {
namespace {

FolderRefusal system_refusal(const std::filesystem::path& component, DWORD error) {
  return {component, std::error_code(static_cast<int>(error), std::system_category()).message()};
}

}  // namespace

// The per-user temporary folder is already closed to other users; what is
// left to check here is that no component the program owns or makes is a
// reparse point (a symbolic link or junction that could lead elsewhere).
std::optional<FolderRefusal> make_private_folder(const std::filesystem::path& folder, std::size_t owned_components) {
  std::error_code ec;
  const auto full = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec) return FolderRefusal{folder, ec.message()};
  std::vector<std::filesystem::path> names;
  for (const auto& part : full.relative_path()) {
    if (!part.empty()) names.push_back(part);
  }
  // Example: five names with two owned give 3, so indexes 3 and 4 are checked. More owned than
  // names checks all of them.
  const std::size_t first_owned = names.size() > owned_components ? names.size() - owned_components : 0;
  std::filesystem::path reached = full.root_path();
  for (std::size_t i = 0; i < names.size(); ++i) {
    reached /= names[i];
    bool must_check = i >= first_owned;
    const std::wstring call_path = win32::file_call_path(reached);
    DWORD attributes = GetFileAttributesW(call_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      // Any error other than not found stops the walk at this component.
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return system_refusal(reached, error);
      // ERROR_ALREADY_EXISTS covers a folder made by someone else between the check and the
      // create. That folder is then checked like one made here.
      if (!CreateDirectoryW(call_path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return system_refusal(reached, GetLastError());
      }
      must_check = true;
      attributes = GetFileAttributesW(call_path.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return system_refusal(reached, GetLastError());
    }
    FolderFacts facts;
    facts.is_link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    facts.is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!must_check) {
      if (!facts.is_directory) return FolderRefusal{reached, "is not a folder"};
      continue;
    }
    // tighten is accepted here just like usable.
    switch (judge_own_folder(facts, 0)) {
      case FolderVerdict::usable:
      case FolderVerdict::tighten: break;
      case FolderVerdict::link: return FolderRefusal{reached, "is a link"};
      case FolderVerdict::not_a_folder: return FolderRefusal{reached, "is not a folder"};
      case FolderVerdict::foreign_owner: return FolderRefusal{reached, "belongs to another user"};
    }
  }
  return std::nullopt;
}

std::error_code is_own_plain_file(const File& file, bool& own) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.native_handle()), &info)) {
    return {static_cast<int>(GetLastError()), std::system_category()};
  }
  // A second hard link would mean the same data is reachable under another name.
  own = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        info.nNumberOfLinks == 1;
  return {};
}

}  // namespace zu::platform
