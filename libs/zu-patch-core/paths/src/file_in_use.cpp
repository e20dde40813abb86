/*
 * Builds the player-facing texts for files other programs hold, and turns a failed file call into
 * an in_use error when the platform names holders or reports a sharing conflict.
 */
#include "zu/file_in_use.h"

#include <fmt/format.h>

#include "zu/platform/utf8_path.h"

namespace zu {

std::string in_use_message(std::string_view file, const std::vector<platform::ProcessName>& holders) {
  std::string text = fmt::format("file in use by another program: {}", file);
  if (holders.empty()) return text;
  text += " (held by ";
  for (std::size_t i = 0; i < holders.size(); ++i) {
    if (i > 0) text += "; ";
    // An unnamed holder prints as "?", so every entry keeps the "name, pid" shape.
    const std::string_view name = holders[i].name.empty() ? std::string_view("?") : holders[i].name;
    text += fmt::format("{}, pid {}", name, holders[i].pid);
  }
  text += ')';
  return text;
}

std::string game_running_message(std::string_view program, const std::vector<platform::ProcessName>& running) {
  std::string text = fmt::format("game running, close it first: {}", program);
  for (std::size_t i = 0; i < running.size(); ++i)
    text += fmt::format("{}pid {}", i == 0 ? " (" : "; ", running[i].pid);
  if (!running.empty()) text += ')';
  return text;
}

Error file_error_naming_holders(const std::filesystem::path& file, std::error_code ec, ErrorKind other_kind) {
  // Asked only once a call has failed: a Restart Manager session is not free.
  const auto holders = platform::processes_holding(file);
  if (holders.empty() && !platform::is_sharing_conflict(ec)) return Error(ec.message(), other_kind);
  return Error(in_use_message(platform::path_to_utf8(file), holders), ErrorKind::in_use);
}

}  // namespace zu
