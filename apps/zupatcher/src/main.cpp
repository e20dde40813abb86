// The launcher's entry point: the fault hook first, then start-up and the
// window until it closes. Exit status 0, or 1 after a fatal error (a capture
// run that did not end ready included).
#include <exception>
#include <filesystem>
#include <memory>

#include "app/screens/launcher_view.h"
#include "dev_shot/capture_run.h"
#include "fault/fault_report.h"
#include "startup/startup.h"

namespace {

// The launcher inside capture mode (see dev_shot/capture_run.h).
zu::app::AppFactory capture_factory(std::filesystem::path folder,
                                    std::shared_ptr<zu::dev_shot::CaptureOutcome> outcome) {
  return [folder = std::move(folder), outcome = std::move(outcome)](
             const zu::app::Launch& launch,
             zu::ui::FrameContext& context) -> zu::Result<std::unique_ptr<zu::ui::WindowApp>> {
    if (launch.shot) return zu::ui::launcher_factory()(launch, context);
    // Start-up keeps `launch` until the window has closed.
    auto make = [&launch](zu::ui::FrameContext& frame_context) {
      auto app =
          zu::ui::make_launcher_app(launch, frame_context, zu::ui::real_launcher_services(launch, frame_context));
      const zu::app::AppState& state = app->state();
      auto look = [&state] { return zu::dev_shot::CaptureView{state.phase, state.offline, state.failure_detail, {}}; };
      return zu::dev_shot::CapturedApp{std::move(app), std::move(look)};
    };
    return std::unique_ptr<zu::ui::WindowApp>(std::make_unique<zu::dev_shot::CaptureRun>(make, folder, outcome));
  };
}

}  // namespace

int main() {
  zu::app::install_fault_hook();
  try {
    const auto capture = zu::dev_shot::read_capture_request();
    const auto outcome = std::make_shared<zu::dev_shot::CaptureOutcome>();
    zu::Status status = zu::app::run(capture ? capture_factory(*capture, outcome) : zu::ui::launcher_factory());
    if (status && capture) status = outcome->status;
    if (!status) return zu::app::report_fatal_error(status.error());
    return 0;
  } catch (...) {
    // An internal fault on the user-interface thread ends the process.
    zu::app::report_fault(std::current_exception());
    return zu::app::internal_fault_exit_status;
  }
}
