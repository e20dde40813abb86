// Starting other programs: the game client the way the shell opens a file,
// plain processes with a working folder, and the desktop's folder and URL
// openers. Nothing here waits for the started program.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace zu::platform {

// Result codes of `shell_open`, with the meanings the Windows shell gives
// them. A code above 32 means the program was started.
namespace shell_code {
inline constexpr int out_of_resources = 0;
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int access_denied = 5;  // also: the user declined elevation
inline constexpr int out_of_memory = 8;
inline constexpr int bad_format = 11;
inline constexpr int sharing_violation = 26;
inline constexpr int started = 42;
}  // namespace shell_code

inline bool shell_started(int code) { return code > 32; }

// Opens `file` with the verb "open" in a normal window, passing `parameters`
// as one text (empty: no parameters) and `working_dir` as the working folder.
// Win32: ShellExecuteW, which shows the elevation prompt when the file asks
// for it. POSIX: posix_spawn of the file with the parameters split on blanks;
// the failure is mapped onto the same codes (missing file 2, missing folder 3,
// no permission 5, not an executable 11, busy 26, no memory 8, other 0).
int shell_open(const std::filesystem::path& file, std::string_view parameters,
               const std::filesystem::path& working_dir);

// Starts `program` with `args` (each one argument, quoted as needed) in
// `working_dir` (empty: this process's folder). A program given without a
// folder is searched for the way the system's process creation does.
std::error_code start_process(const std::filesystem::path& program, std::span<const std::string> args,
                              const std::filesystem::path& working_dir);

// Shows a folder in the desktop's file manager (Win32 "explorer" with the
// folder as its only argument; POSIX xdg-open).
std::error_code open_folder(const std::filesystem::path& folder);

// Opens a URL in the default browser (Win32 ShellExecuteW "open"; POSIX
// xdg-open). The caller decides which URLs may be opened.
std::error_code open_url(std::string_view url);

}  // namespace zu::platform
