// Errors for files another program holds: the game still running from the
// folder, or a scanner that keeps a file open longer than the retries wait.
// Such an error names the file and, where the system can tell, the programs
// holding it, and has the kind ErrorKind::in_use so that the player can be
// offered to try again once they let go.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zu/error.h"
#include "zu/platform/file_holders.h"

namespace zu {

// "file in use by another program: {file}", then " (held by {name}, pid
// {pid}; ...)" when holders are known.
std::string in_use_message(std::string_view file, const std::vector<platform::ProcessName>& holders);

// "game running, close it first: {program} (pid {pid}; pid {pid})".
std::string game_running_message(std::string_view program, const std::vector<platform::ProcessName>& running);

// The error for a call on `file` that failed with `ec`: in_use when the
// failure is a sharing conflict or the system names programs holding the
// file, otherwise ec's message with `other_kind`.
Error file_error_naming_holders(const std::filesystem::path& file, std::error_code ec,
                                ErrorKind other_kind = ErrorKind::ordinary);

}  // namespace zu
