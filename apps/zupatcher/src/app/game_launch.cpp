/*
 * Checks and starts the game client for the play command. launch_game sanitises the configured
 * executable path into the state's key and resolves it inside the game folder. It then looks up
 * the hash the local state records for it. The file must be a regular file and must match that
 * hash when one is recorded, and it is tested again after hashing before the shell opens it.
 * shell_start_outcome turns the shell's result code into a Status, and launch_parameters joins the
 * arguments.
 */
#include "app/game_launch.h"

#include <fmt/format.h>

#include <optional>

#include "zu/file_io.h"
#include "zu/hash.h"
#include "zu/paths.h"
#include "zu/platform/process.h"
#include "zu/platform/utf8_path.h"
#include "zu/state.h"

namespace zu::app {
namespace {

namespace fs = std::filesystem;

// The error_code overload never throws: any failure to query the path counts as "not a file".
bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

// The hash recorded for the executable, keyed like every state entry: the
// relative path with backslashes. A state that cannot be read counts as empty.
std::optional<std::string> recorded_hash(const LauncherConfig& config, const std::string& key) {
  auto state = load_state(state_file(config));
  if (!state.ok()) return std::nullopt;
  const auto it = state->file_hashes.find(key);
  if (it == state->file_hashes.end()) return std::nullopt;
  return it->second;
}

// The whole executable is read into memory and hashed as bytes. A read failure is wrapped with the
// file's path, and a mismatch with the repair hint.
Status check_integrity(const fs::path& executable, const std::string& expected) {
  auto content = read_file_text(executable);
  if (!content.ok()) {
    return std::move(content).error().context(fmt::format("leer ejecutable {}", platform::path_to_utf8(executable)));
  }
  return verify_hash(as_bytes(*content), expected).context(std::string(integrity_message));
}

}  // namespace

std::string launch_parameters(std::span<const std::string> args) {
  std::string text;
  for (const auto& arg : args) {
    // Addresses are compared, not text, so equal arguments still get their space. {"a", "b"} gives
    // "a b", and an empty span gives "".
    if (&arg != &args.front()) text.push_back(' ');
    text += arg;
  }
  return text;
}

Status shell_start_outcome(int code) {
  if (platform::shell_started(code)) return ok();
  if (code == platform::shell_code::access_denied) return Error(std::string(elevation_declined_message));
  return Error(fmt::format("no se pudo iniciar el cliente (ShellExecute código {})", code), ErrorKind::start_failed);
}

Status launch_game(const LauncherConfig& config) {
  ZU_TRY_ASSIGN(const std::string key, sanitize_relative_path(config.client_exe));
  ZU_TRY_ASSIGN(const fs::path executable, resolve_in_game_dir(config.game_dir, config.client_exe));
  // With no recorded hash (no entry, or an unreadable state) the integrity check is skipped.
  const auto expected = recorded_hash(config, key);
  // A missing file is reported before any hashing is attempted.
  if (!is_file(executable)) return Error(std::string(client_missing_message));
  if (expected) ZU_TRY(check_integrity(executable, *expected));
  // The file may have been replaced or removed while it was being hashed.
  if (!is_file(executable)) return Error(std::string(client_vanished_message));
  return shell_start_outcome(platform::shell_open(executable, launch_parameters(config.client_args), config.game_dir));
}

}  // namespace zu::app
