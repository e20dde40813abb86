// The worker threads of the check, the update and the self-update. Each runs
// on its own detached thread with its own HTTP client, sends exactly one
// completion event and asks for a repaint; a worker that fails, even by an
// exception, reports it in that event and never ends the process.
#pragma once

#include "app/task_host.h"
#include "zu/check.h"

namespace zu::app {

// What the window keeps of a check.
CheckSummary summarize(const CheckOutcome& outcome);

// Runs a worker body on the calling thread. An exception becomes the error of
// `complete` (and an internal fault is also shown in the fault box).
void guard_worker(const std::function<void()>& body, const std::function<void(std::string error)>& complete);

class ThreadTaskLauncher final : public TaskLauncher {
 public:
  void start_check(PatchContext context, EventSender events, RepaintFn repaint) override;
  void start_update(PatchContext context, std::shared_ptr<ProgressSink> sink, EventSender events,
                    RepaintFn repaint) override;
  void start_self_update(std::string base_url, ReleaseInfo release, std::filesystem::path launcher,
                         EventSender events, RepaintFn repaint) override;
  std::optional<std::filesystem::path> own_executable() override;
  void start_program(const std::filesystem::path& program, const std::filesystem::path& working_dir) override;
};

}  // namespace zu::app
