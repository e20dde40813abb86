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
// <temp_base> / "zupatcher" / server_id: downloads and staged content (not
// created here).
std::filesystem::path work_dir(const std::filesystem::path& temp_base, std::string_view server_id);

// A missing file gives the default record; a malformed one fails with
// "parse state.json" over the parser's message.
Result<LocalState> load_state(const std::filesystem::path& path);

// The record as written to disk, with the given save time.
std::string serialize_state(const LocalState& state, UtcTime saved_at);

// Writes the record with the current time as `updated_at`. The file is
// replaced through a temporary file, so a crash never leaves it truncated.
Status save_state(const LocalState& state, const std::filesystem::path& path);

}  // namespace zu
