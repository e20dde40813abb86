// The launcher ends cleanly every time: launches in screenshot mode and
// normal runs closed from outside through the window (WM_DELETE_WINDOW, what
// the desktop sends when the player closes it from the taskbar), at several
// moments of the start (the check and the status probe under way or done).
// Every run must exit by itself with status 0, never by a signal; a thread
// left running while the window and the libraries go would end some of them
// with a fault (under the address sanitizer, with its report). The number of
// launches: ZU_EXIT_LOOP_LAUNCHES (default 6).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "in_display.h"
#include "support/temp_dir.h"
#include "window_close.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

pid_t start(const std::vector<std::string>& env_extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), env_extra.begin(), env_extra.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = ZUPATCHER_EXE;
  std::array<char*, 2> argv{exe.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// The raw wait status, or -1 when the process did not end within `limit`
// (it is then killed).
int wait_for(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int raw = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &raw, WNOHANG) == pid) return raw;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &raw, 0);
  return -1;
}

std::string describe(int raw) {
  if (raw == -1) return "did not end in time";
  if (WIFSIGNALED(raw)) return "ended by signal " + std::to_string(WTERMSIG(raw));
  return "exit status " + std::to_string(WEXITSTATUS(raw));
}

TEST(ExitLoop, EveryLaunchEndsByItselfWithStatusZero) {
  if (!zu::test::in_display()) return;
  const char* wanted = std::getenv("ZU_EXIT_LOOP_LAUNCHES");
  const int launches = wanted != nullptr ? std::max(1, std::atoi(wanted)) : 6;
  const std::array<const char*, 4> shot_states = {"patching", "ready", "error", "checking"};
  const std::array<std::chrono::milliseconds, 4> close_after = {300ms, 900ms, 1600ms, 2500ms};
  int shots = 0;
  int normal = 0;
  for (int i = 0; i < launches; ++i) {
    zu::test::TempDir home;
    std::vector<std::string> env{"LOCALAPPDATA=" + home.path().string(), "SPDLOG_LEVEL=warn"};
    if (i % 2 == 0) {
      const auto picture = home / "shot.png";
      env.push_back("ZUPATCHER_SHOT=" + picture.string());
      env.push_back(std::string("ZUPATCHER_SHOT_STATE=") + shot_states[(i / 2) % shot_states.size()]);
      const pid_t pid = start(env);
      ASSERT_GT(pid, 0);
      const int raw = wait_for(pid, 120s);
      EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
          << "screenshot launch " << i << ": " << describe(raw);
      EXPECT_TRUE(std::filesystem::exists(picture)) << "screenshot launch " << i;
      ++shots;
    } else {
      const pid_t pid = start(env);
      ASSERT_GT(pid, 0);
      // The window appears, then is closed after a while that varies from
      // launch to launch.
      const auto shown_by = std::chrono::steady_clock::now() + 60s;
      bool closed = false;
      std::this_thread::sleep_for(close_after[(i / 2) % close_after.size()]);
      while (!closed && std::chrono::steady_clock::now() < shown_by) {
        closed = zu::test::close_windows_of(pid);
        if (!closed) std::this_thread::sleep_for(50ms);
      }
      EXPECT_TRUE(closed) << "normal launch " << i << ": no window to close";
      const int raw = wait_for(pid, 60s);
      EXPECT_TRUE(raw != -1 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
          << "normal launch " << i << ": " << describe(raw);
      ++normal;
    }
  }
  std::printf("exit loop: %d screenshot launches, %d normal runs closed through the window\n", shots, normal);
}

}  // namespace
