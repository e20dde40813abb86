/*
 * Judges a folder from gathered facts in a fixed order: a link, then not a directory, then another
 * owner, then any group or other mode bits; an unset fact skips its check.
 */
#include "zu/platform/private_folder.h"

namespace zu::platform {

FolderVerdict judge_own_folder(const FolderFacts& facts, std::uint32_t current_user) {
  if (facts.is_link) return FolderVerdict::link;
  if (!facts.is_directory) return FolderVerdict::not_a_folder;
  if (facts.owner && *facts.owner != current_user) return FolderVerdict::foreign_owner;
  if (facts.mode && (*facts.mode & 077U) != 0) return FolderVerdict::tighten;
  return FolderVerdict::usable;
}

}  // namespace zu::platform
