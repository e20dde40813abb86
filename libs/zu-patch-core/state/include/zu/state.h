// The local state store: which client version was installed last and the
// hash of every file written ("state.json" in the per-user data folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zu/error.h"
#include "zu/time.h"

namespace zu {

struct LocalState {
  std::uint32_t last_client_version = 0;
  // Relative path with backslash separators -> hash text as the manifest gave it.
  std::map<std::string, std::string> file_hashes;
  std::optional<UtcTime> updated_at;

  friend bool operator==(const LocalState&, const LocalState&) = default;
};

// The per-user folders of one server, under the bases the program finds at
// start (the platform's user_folders.h): the engine itself reads no
// environment.
// <app_data_base> / server_id / "zupatcher": state.json and the launcher's settings.
std::filesystem::path data_dir(const std::filesystem::path& app_data_base, std::string_view server_id);
// data_dir / "state.json"
std::filesystem::path state_path(const std::filesystem::path& data_dir);
// <work_base> / "zupatcher" / server_id: downloads and staged content (not
// created here; see prepare_work_dir).
std::filesystem::path work_dir(const std::filesystem::path& work_base, std::string_view server_id);

// Makes the work folder one that the current user alone can use: missing
// folders are created closed to others (POSIX mode 0700), and a folder of
// another user, or one reached through a link, is refused with "unsafe work
// folder {folder}: {component} {what is wrong}" and nothing is written
// there. The last two components ("zupatcher" and the server's) are the
// program's own and are checked even when an earlier run made them.
Status prepare_work_dir(const std::filesystem::path& work_dir);

// The records of the data folder: "state.json" and the launcher's
// "launcher.json".
// Moves each record found in `former_dir` into `data_dir` when `data_dir`
// has none of that name yet, so a player whose data folder moved keeps the
// installed version (the floor of the rollback rule) and the settings. A
// record is moved only when it is a plain file (never a link); the old copy
// is deleted once the new one is on disk. Nothing to move is success.
Status move_former_records(const std::filesystem::path& former_dir, const std::filesystem::path& data_dir);

// A missing file gives the default record; a malformed one fails with
// "parse state.json" over the parser's message.
Result<LocalState> load_state(const std::filesystem::path& path);

// The record as written to disk, with the given save time.
std::string serialize_state(const LocalState& state, UtcTime saved_at);

// Writes the record with the current time as `updated_at`. The file is
// replaced through a temporary file, so a crash never leaves it truncated.
Status save_state(const LocalState& state, const std::filesystem::path& path);

}  // namespace zu
