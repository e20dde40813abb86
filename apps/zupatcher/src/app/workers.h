// The worker threads of the check, the update and the self-update. Each is a
// task of the task runner with its own HTTP client, sends exactly one
// completion event and asks for a repaint; a worker that fails, even by an
// exception or a failed assertion, reports it in that event and never ends
// the process.
#pragma once

#include "app/task_host.h"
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
  std::optional<std::filesystem::path> own_executable() override;
  void start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) override;

 private:
  std::string extra_ca_file_;
};

}  // namespace zu::app
