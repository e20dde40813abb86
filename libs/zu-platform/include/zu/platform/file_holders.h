// Which other programs stand in the way of changing a file: those that hold
// it open, and those running from it. Used to name them to the player when
// an update cannot replace a file, and to ask for the game to be closed
// before an update starts. Best effort: an empty list means the system could
// not tell, not that the file is free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace zu::platform {

struct ProcessName {
  std::uint32_t pid = 0;
  std::string name;  // UTF-8: the program's name as the system shows it
  friend bool operator==(const ProcessName&, const ProcessName&) = default;
};

// Whether an open, rename or delete failed because another process holds the
// file in a way that excludes the call (Windows: a sharing or lock
// violation; POSIX: busy). Access denied is not one: it also means missing
// rights, and the holders of a running program's file tell the two apart.
bool is_sharing_conflict(std::error_code ec);

// The processes other than this one that have `file` open (Windows: through
// the Restart Manager, which also sees programs running from it).
std::vector<ProcessName> processes_holding(const std::filesystem::path& file);

// The processes other than this one whose executable is `executable`.
std::vector<ProcessName> processes_running(const std::filesystem::path& executable);

}  // namespace zu::platform
