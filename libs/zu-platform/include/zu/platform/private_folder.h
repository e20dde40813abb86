// Folders and files that belong to the current user alone: the work folder
// holds downloads and staged content that later go into the game, so a
// folder another account made first, or a link planted on the way to it,
// must never be written through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "zu/platform/file.h"

namespace zu::platform {

// What the system says of one folder component, not following a link.
// Owner and mode are POSIX facts; Windows leaves them unknown.
struct FolderFacts {
  bool is_link = false;  // a symbolic link (Windows: any reparse point)
  bool is_directory = false;
  std::optional<std::uint32_t> owner;  // user id
  std::optional<std::uint32_t> mode;   // permission bits
};

enum class FolderVerdict {
  usable,         // a folder of the current user, closed to everyone else
  tighten,        // a folder of the current user that others may enter: close it (mode 0700)
  link,           // a link: it could lead anywhere, another user's folder included
  not_a_folder,   // a file or anything else
  foreign_owner,  // a folder of another user, who could plant anything in it
};

// The decision for one component that must belong to the current user.
FolderVerdict judge_own_folder(const FolderFacts& facts, std::uint32_t current_user);

// Why a folder was refused: the component and what is wrong with it.
struct FolderRefusal {
  std::filesystem::path component;
  std::string reason;
};

// Makes `folder` a folder of the current user alone and says what is wrong
// when it cannot. Missing components are created (POSIX mode 0700). Every
// component it creates and the last `owned_components` components of the
// path (the program's own part, made by an earlier run or now) must be
// folders of the current user reached without a link; one that others may
// enter is closed (0700). Components above that part that already exist are
// the user's choice (a base folder may well be a link to another disk) and
// need only lead to a folder.
std::optional<FolderRefusal> make_private_folder(const std::filesystem::path& folder, std::size_t owned_components);

// Whether an open file is a plain file of the current user with a single
// name: not a folder or device, not another user's file, not a second name
// (hard link) of a file kept elsewhere. Windows: not a reparse point and one
// name.
std::error_code is_own_plain_file(const File& file, bool& own);

}  // namespace zu::platform
