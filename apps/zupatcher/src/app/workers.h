// The worker threads of the check, the update, the self-update and the
// game's start. Each is a task of the launcher's task group with its own HTTP
// client, sends exactly one completion event and asks for a repaint; a worker
// that fails, even by an exception or a failed assertion, reports it in that
// event and never ends the process. The group is joined when the launcher
// goes, before the window whose repaint the workers ask for.
#pragma once

#include "app/task_host.h"
#include "fault/task_runner.h"
#include "zu/check.h"

namespace zu::app {

// What the window keeps of a check.
CheckSummary summarize(const CheckOutcome& outcome);

class ThreadTaskLauncher final : public TaskLauncher {
 public:
  // The self-update's client trusts this extra CA file too (empty: none).
  explicit ThreadTaskLauncher(std::string extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}

  void start_check(CheckInputs inputs, EventSender events, RepaintFn repaint) override;
  void start_update(UpdateInputs inputs, std::shared_ptr<ProgressSink> sink, EventSender events,
                    RepaintFn repaint) override;
  void start_self_update(std::string base_url, ReleaseInfo release, std::filesystem::path launcher, EventSender events,
                         RepaintFn repaint) override;
  void start_game(std::function<Status()> start, EventSender events, RepaintFn repaint) override;
  std::optional<std::filesystem::path> own_executable() override;
  void start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) override;

  // The threads of the background tasks that live as long as the launcher
  // (the status probe).
  [[nodiscard]] TaskGroup& background() { return tasks_; }

 private:
  std::string extra_ca_file_;
  TaskGroup tasks_;  // last: joined before anything else here goes
};

}  // namespace zu::app
