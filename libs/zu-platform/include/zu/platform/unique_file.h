// New files under names nobody can guess or claim first: every temporary
// file the programs write (downloads, staging, a file before the rename that
// installs it) is made here, so a name planted in advance (a link, a file of
// another user) is never opened, truncated or written through.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "zu/platform/file.h"

namespace zu::platform {

struct UniqueFile {
  File file;                   // open for reading and writing, empty
  std::filesystem::path path;  // the name it was made under
};

// Makes a new file named `<stem>.<16 random hex digits><suffix>` in `folder`.
// The creation is exclusive (never follows or reuses an existing name, a link
// included); a name that happens to exist is replaced by another random one a
// few times before the error is returned.
UniqueFile create_unique_file(const std::filesystem::path& folder, std::string_view stem, std::string_view suffix,
                              std::error_code& ec);

}  // namespace zu::platform
