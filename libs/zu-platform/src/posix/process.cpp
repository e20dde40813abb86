#include "zu/platform/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

extern char** environ;

namespace zu::platform {
namespace {

// posix_spawn attributes and file actions, destroyed with the object.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    // The child starts with no blocked signals and SIGPIPE at its default,
    // whatever this process set for itself.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  int change_folder(const std::filesystem::path& dir) {
    return posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }
  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};
};

// Nobody waits for the programs we start; a detached waiter collects each
// one's exit status so that no zombie stays behind while the launcher runs.
void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Starts `file` (searched on PATH when it has no folder and `search` is set)
// with argv[0] = the file's text; returns the errno of the failure or 0.
int spawn(const std::filesystem::path& file, const std::vector<std::string>& args,
          const std::filesystem::path& working_dir, bool search) {
  SpawnSetup setup;
  if (!working_dir.empty()) {
    if (const int rc = setup.change_folder(working_dir); rc != 0) return rc;
  }
  std::vector<char*> argv;
  std::string arg0 = file.string();
  argv.push_back(arg0.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = search ? ::posix_spawnp(&pid, file.c_str(), setup.actions(), setup.attr(), argv.data(), environ)
                        : ::posix_spawn(&pid, file.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
  if (rc != 0) return rc;
  reap_in_background(pid);
  return 0;
}

std::vector<std::string> split_on_blanks(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

int shell_code_of(int err) {
  switch (err) {
    case ENOENT: return shell_code::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return shell_code::path_not_found;
    case EACCES:
    case EPERM: return shell_code::access_denied;
    case ENOMEM:
    case E2BIG: return shell_code::out_of_memory;
    case ENOEXEC:
    case ELIBBAD: return shell_code::bad_format;
    case ETXTBSY: return shell_code::sharing_violation;
    default: return shell_code::out_of_resources;
  }
}

std::error_code errno_code(int err) { return {err, std::generic_category()}; }

}  // namespace

int shell_open(const std::filesystem::path& file, std::string_view parameters,
               const std::filesystem::path& working_dir) {
  // A missing working folder would otherwise read as a missing file.
  std::error_code ec;
  if (!working_dir.empty() && !std::filesystem::is_directory(working_dir, ec)) return shell_code::path_not_found;
  const int err = spawn(file, split_on_blanks(parameters), working_dir, /*search=*/false);
  return err == 0 ? shell_code::started : shell_code_of(err);
}

std::error_code start_process(const std::filesystem::path& program, std::span<const std::string> args,
                              const std::filesystem::path& working_dir) {
  const int err = spawn(program, {args.begin(), args.end()}, working_dir, /*search=*/true);
  return err == 0 ? std::error_code{} : errno_code(err);
}

std::error_code open_folder(const std::filesystem::path& folder) {
  const std::string arg = folder.string();
  return start_process("xdg-open", std::span(&arg, 1), {});
}

std::error_code open_url(std::string_view url) {
  const std::string arg(url);
  return start_process("xdg-open", std::span(&arg, 1), {});
}

}  // namespace zu::platform
