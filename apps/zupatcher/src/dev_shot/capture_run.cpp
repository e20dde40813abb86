/*
 * Drives a capture run. Until the launcher exists, each frame asks the plan whether the window has
 * settled, and then the launcher is built once through the maker. After that the launcher draws
 * every frame. After each drawn frame, what the launcher shows and the window size go to the plan,
 * whose step may ask for a picture, report a failure or close the window. Pictures are saved when
 * the window hands its capture to the callback, and they are recorded in the shared outcome, which
 * keeps only the first failure.
 */
#include "dev_shot/capture_run.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "dev_shot/picture_file.h"
#include "zu/platform/environment_variables.h"
#include "zu/platform/utf8_path.h"

namespace zu::dev_shot {

// Nullopt when the variable is unset. The folder is neither checked nor created here; save creates
// it.
std::optional<std::filesystem::path> read_capture_request() { return platform::environment_path("ZUPATCHER_CAPTURE"); }

CaptureRun::CaptureRun(CapturedAppMaker make, std::filesystem::path folder, std::shared_ptr<CaptureOutcome> outcome)
    : make_(std::move(make)), folder_(std::move(folder)), outcome_(std::move(outcome)) {}

void CaptureRun::frame(ui::FrameContext& context) {
  const ui::Rect content = context.content_rect();
  const ui::Vec2 size{content.width(), content.height()};
  if (!inner_.app) {
    if (plan_.ended()) return;  // gave up before the launcher was made
    const CaptureStep step = plan_.settle(size, CapturePlan::Clock::now());
    if (step.failure) {
      note_failure(Error(*step.failure));
      context.request_close();
      return;
    }
    if (step.settling) {
      // A zero delay asks for the next frame at once, so settling is checked again without
      // waiting.
      context.repaint_after(std::chrono::milliseconds(0));
      return;
    }
    // Made only once: inner_.app stays set afterwards, so later frames skip this whole branch.
    inner_ = make_(context);
  }
  inner_.app->frame(context);
  if (plan_.ended()) return;
  CaptureView view = inner_.look();
  // The look callback leaves the size empty; the run fills in the content area's size.
  view.size = size;
  const CaptureStep step = plan_.end_of_frame(view, CapturePlan::Clock::now());
  if (step.picture) {
    const std::filesystem::path path = folder_ / *step.picture;
    // The path is captured by value; save runs when the window delivers the captured pixels.
    context.capture_frame([this, path](const ui::Capture& capture) { save(path, capture); });
  }
  if (step.failure) note_failure(Error(*step.failure));
  // A running update is cancelled first and the launcher closes the window
  // once it has stopped, leaving every archive whole.
  if (step.close && inner_.app->may_close()) context.request_close();
  // Frames keep coming while the run goes on, so the time limit is noticed
  // even when no task reports anything.
  if (!step.close) context.repaint_after(std::chrono::milliseconds(step.settling ? 0 : 250));
}

void CaptureRun::save(const std::filesystem::path& path, const ui::Capture& capture) {
  std::error_code ec;
  // Runs on every save; a folder that already exists is not an error.
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    note_failure(Error(ec.message()).context(platform::path_to_utf8(folder_)));
    return;
  }
  const Status written = write_picture(path, capture.width, capture.height, capture.rgba);
  if (!written) {
    note_failure(written.error());
    return;
  }
  // Recorded only after the file was written, so pictures lists only files that were saved.
  outcome_->pictures.push_back(path);
  const std::string line = "captura: " + platform::path_to_utf8(path) + "\n";
  // Flushed so each saved path reaches standard output as soon as the file exists.
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void CaptureRun::note_failure(Error error) {
  // Keeps the first failure only: once status holds an error it tests false, and later errors are
  // dropped.
  if (outcome_->status) outcome_->status = std::move(error).context("captura de la ejecución");
}

}  // namespace zu::dev_shot
