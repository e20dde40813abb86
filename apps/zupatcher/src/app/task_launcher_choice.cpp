#include "app/task_launcher_choice.h"

#include <string>

namespace zu::app {
namespace {

// Until the worker threads exist, every task ends at once with an error, so
// the window reaches a phase the player can act on.
class UnavailableTasks final : public TaskLauncher {
 public:
  void start_check(PatchContext /*context*/, EventSender events, RepaintFn repaint) override {
    events.send(CheckDone{std::string("las tareas no están disponibles en esta compilación")});
    repaint();
  }
  void start_update(PatchContext /*context*/, std::shared_ptr<ProgressSink> /*sink*/, EventSender events,
                    RepaintFn repaint) override {
    events.send(PatchDone{std::string("las tareas no están disponibles en esta compilación"), false});
    repaint();
  }
  void start_self_update(std::string /*base_url*/, ReleaseInfo /*release*/, std::filesystem::path /*launcher*/,
                         EventSender events, RepaintFn repaint) override {
    events.send(SelfUpdateDone{std::string("las tareas no están disponibles en esta compilación")});
    repaint();
  }
  std::optional<std::filesystem::path> own_executable() override { return std::nullopt; }
  void start_program(const std::filesystem::path& /*program*/, const std::filesystem::path& /*working_dir*/) override {}
};

}  // namespace

std::unique_ptr<TaskLauncher> make_task_launcher() { return std::make_unique<UnavailableTasks>(); }

}  // namespace zu::app
