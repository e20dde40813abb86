// Who may read or run a fixture file (a key file, a program), on both
// systems: the owner alone, or others too. POSIX uses the mode bits; Windows the file's access
// list, which is what the tool reads there.
#pragma once

#include <filesystem>

namespace zu::test {

// POSIX: mode 0600. Windows: a protected access list granting the current
// user full access and nobody else anything.
void restrict_to_owner(const std::filesystem::path& path);

// As restrict_to_owner, and readable by others (POSIX: the group read bit;
// Windows: an entry letting Everyone read).
void let_others_read(const std::filesystem::path& path);

// Makes `path` a file the current user may not run (POSIX: no execute bit;
// Windows: an access list entry denying Everyone the right to execute it).
// Returns whether the system now refuses to open it for running, so that a
// test can tell a fixture that did not take from a failure of the code.
bool forbid_running(const std::filesystem::path& path);

}  // namespace zu::test
