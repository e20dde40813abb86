// Test doubles for the application state's outside world.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"

namespace zu::app::test {

struct FakeWindow : WindowHost {
  int repaints = 0;
  int flashes = 0;
  int closes = 0;
  void request_repaint() override { ++repaints; }
  void flash_taskbar() override { ++flashes; }
  void request_close() override { ++closes; }
};

struct FakeTasks : TaskLauncher {
  std::vector<CheckInputs> checks;
  std::vector<UpdateInputs> updates;
  std::vector<std::shared_ptr<ProgressSink>> sinks;
  std::vector<ReleaseInfo> self_updates;
  std::vector<std::filesystem::path> started;
  std::optional<std::filesystem::path> exe = std::filesystem::path("/games/zu/zupatcher.exe");

  void start_check(CheckInputs c, EventSender, RepaintFn) override { checks.push_back(std::move(c)); }
  void start_update(UpdateInputs c, std::shared_ptr<ProgressSink> sink, EventSender, RepaintFn) override {
    updates.push_back(std::move(c));
    sinks.push_back(std::move(sink));
  }
  void start_self_update(std::string, ReleaseInfo r, std::filesystem::path, EventSender, RepaintFn) override {
    self_updates.push_back(std::move(r));
  }
  // Game starts kept instead of run (hold_games), as a slow disk would.
  bool hold_games = false;
  std::vector<std::function<Status()>> held_games;

  // The game is checked and started at once, on the calling thread, unless held.
  void start_game(std::function<Status()> start, EventSender events, RepaintFn repaint) override {
    if (hold_games) {
      held_games.push_back(std::move(start));
      return;
    }
    const Status outcome = start();
    GameStartDone done;
    if (!outcome.ok()) done = {outcome.error().render(), failure_info(outcome.error())};
    events.send(std::move(done));
    if (repaint) repaint();
  }
  std::optional<std::filesystem::path> own_executable() override { return exe; }
  void start_program(const std::filesystem::path& p, const std::filesystem::path&) override { started.push_back(p); }
};

// The texts of the log from line `from` on.
inline std::vector<std::string> log_texts(const std::vector<LogLine>& lines, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

}  // namespace zu::app::test
