// The application state, owned by the user-interface thread: the phase
// machine, the progress of the running task, the texts of the log, and the
// actions that start and cancel tasks. Workers never touch it; they send
// events that drain_events() applies at the start of every frame.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher_config.h"
#include "app/launcher_settings.h"
#include "app/phase.h"
#include "app/task_event.h"
#include "app/task_host.h"
#include "server_status/server_status.h"
#include "texts/texts.h"

namespace zu::app {

using Clock = std::chrono::steady_clock;

enum class ModalKind : std::uint8_t { none, repair_prompt, log_details };

// One line of the activity log. An error line is drawn in the problem
// colour; what marks it is how the line was made, not its words.
struct LogLine {
  std::string text;
  bool error = false;

  friend bool operator==(const LogLine&, const LogLine&) = default;
};

struct SpeedSample {
  Clock::time_point at;
  std::uint64_t bytes = 0;
};

class AppState {
 public:
  // `status` is the slot returned by start_status_probe.
  AppState(LauncherConfig config, LauncherSettings settings, WindowHost& window, TaskLauncher& tasks,
           SharedStatus status);

  // Normal start: read the installed version from the local state and start
  // the check.
  void start();

  // --- actions (user-interface thread) ---
  void start_check();
  void start_update(bool repair);
  void start_repair();
  void cancel();
  // The player closes the window. While an update or a repair runs it is
  // asked to cancel and the window closes once the worker has returned (the
  // engine leaves every archive whole then); returns false in that case.
  // Otherwise returns true: the window may close at once.
  [[nodiscard]] bool ask_to_close();
  void fail(std::string title, std::string detail);
  // The play command: checks and starts the game client through `launch` on
  // a worker; ignored while a start is under way. The launcher closes after a
  // start when the configuration says so, and shows the failure otherwise.
  void start_game(const std::function<Status(const LauncherConfig&)>& launch);

  // Applies every queued event, in arrival order, without waiting.
  void drain_events(Clock::time_point now = Clock::now());
  void apply(TaskEvent event, Clock::time_point now);

  // Ready when the client executable exists as a regular file, else ClientMissing.
  void set_phase_by_client_test();
  [[nodiscard]] bool client_present() const;

  [[nodiscard]] EventSender sender() const { return channel_.sender(); }
  [[nodiscard]] RepaintFn repaint_fn() const;

  // --- state (read by the window, written by this class and the screens) ---
  LauncherConfig config;
  LauncherSettings settings;
  Phase phase;
  bool offline = false;
  std::optional<std::uint32_t> client_version;
  std::optional<std::uint32_t> server_version;
  std::string failure_title;
  std::string failure_detail;
  // The kind and innermost message of the last task error (a failure, a
  // failed game start, or the check's error behind the offline mode);
  // ordinary after a fail() that no task error led to.
  FailureInfo failure;
  std::vector<LogLine> log_lines;
  std::string item_label;
  std::uint64_t item_index = 0;
  std::uint64_t item_count = 1;
  std::optional<std::uint64_t> item_size;
  // The worker's byte figures: during an update the sums over all of the
  // run's transfers, during a self-update the launcher file's.
  std::uint64_t item_done = 0;
  // The update's bar: the larger of the files applied and the bytes
  // received over their total, and never less than it has shown.
  double work_fraction = 0.0;
  std::uint64_t total_bytes = 0;
  std::uint64_t planned_bytes = 0;
  double speed = 0.0;
  std::optional<SpeedSample> speed_sample;
  std::vector<NewsItem> news;
  std::string news_link;
  std::shared_ptr<std::atomic<bool>> cancel_requested = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> check_stop = std::make_shared<std::atomic<bool>>(false);  // the running check's
  bool closing = false;        // the window closes when the running update ends
  bool game_starting = false;  // the game's executable is being checked and started
  // The plan of the check that just ended, for the update it starts.
  std::shared_ptr<const CheckOutcome> check_plan;
  SharedStatus server_status;
  std::optional<std::array<float, 2>> window_position;

  // Window state kept here so the screenshot screens can set it.
  bool settings_open = false;
  ModalKind modal = ModalKind::none;

 private:
  // Fails with the task's title, or the one the error's kind has.
  void fail_task(TextKey task_title, std::string detail, FailureInfo info);
  void on_check_done(CheckDone done);
  void on_patch_done(PatchDone done);
  void on_self_update_done(SelfUpdateDone done);
  void on_game_start_done(GameStartDone done);
  void on_bytes(const BytesEvent& event, Clock::time_point now);
  void on_stage(const StageEvent& event);
  void advance_work_fraction();
  void begin_self_update(const std::string& base_url, const ReleaseInfo& release);

  WindowHost& window_;
  TaskLauncher& tasks_;
  EventChannel channel_;
};

// The first log line: "Cobalt Reach Launcher v0.1.1".
std::string first_log_line();

}  // namespace zu::app
