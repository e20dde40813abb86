/*
 * Shows an error message on POSIX: when a display is announced and zenity is found on PATH, it is
 * spawned directly and waited for; otherwise the caption and text are written to standard error.
 */
#include "zu/platform/error_box.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../common/error_box_native.h"

// The process environment, passed on to zenity unchanged.
extern char** environ;

namespace zu::platform::detail {
namespace {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Returns the first PATH entry holding an executable named `program`, or an empty string; empty
// PATH entries are skipped rather than read as the current folder.
std::string find_in_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto dir = rest.substr(0, colon);
    // Without a further colon this was the last entry.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/" + std::string(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Runs zenity with the text as one argument (no shell, no markup) and waits
// for the dialog to close. False when it could not be shown.
bool show_with_zenity(std::string_view text) {
  if (!has_display()) return false;
  const std::string zenity = find_in_path("zenity");
  if (zenity.empty()) return false;
  std::string title = "--title=" + std::string(error_box_caption);
  std::string body = "--text=" + std::string(text);
  // posix_spawn takes non-const char*; title and body must stay alive until the child has been
  // waited for, which they do as locals of this function.
  std::vector<char*> argv = {const_cast<char*>("zenity"),
                             const_cast<char*>("--error"),
                             const_cast<char*>("--no-markup"),
                             title.data(),
                             body.data(),
                             nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, zenity.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Retried when a signal interrupts the wait, so the dialog's exit status is collected before it
  // is judged.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // zenity answers 0 (OK) or 1 (closed); anything else means no dialog appeared.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

}  // namespace

void show_native_error_box(std::string_view text) {
  // When no dialog could be shown, the caption goes on the first line of standard error and the
  // text on the second.
  if (show_with_zenity(text)) return;
  std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(error_box_caption.size()), error_box_caption.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace zu::platform::detail
