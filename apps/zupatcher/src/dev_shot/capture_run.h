// The capture mode of a real run: switched on by ZUPATCHER_CAPTURE naming a
// folder. The launcher runs as a player would see it (the check, the update,
// the ready screen) and the first frame of each phase is saved there as a
// PNG; the window closes at ready, or fails clearly at an error or the time
// limit (see capture_rules.h). Screenshot mode, when also asked for, wins.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dev_shot/capture_rules.h"
#include "window/window_app.h"
#include "zu/error.h"

namespace zu::dev_shot {

// Read once at start-up; nullopt when the variable is not set.
std::optional<std::filesystem::path> read_capture_request();

// What a capture run leaves for the caller once the window has closed.
struct CaptureOutcome {
  std::vector<std::filesystem::path> pictures;  // in the order taken
  Status status = ok();                         // the first failure
};

// Wraps the launcher: draws its frame, then asks the window for the pictures
// the plan wants. `look` reads what the launcher showed in that frame (the
// window's size is read here).
class CaptureRun final : public ui::WindowApp {
 public:
  CaptureRun(std::unique_ptr<ui::WindowApp> inner, std::function<CaptureView()> look, std::filesystem::path folder,
             std::shared_ptr<CaptureOutcome> outcome);

  void frame(ui::FrameContext& context) override;
  bool may_close() override { return inner_->may_close(); }
  void on_exit(const ui::ExitInfo& info) override { inner_->on_exit(info); }

 private:
  void save(const std::filesystem::path& path, const ui::Capture& capture);
  void note_failure(Error error);

  std::unique_ptr<ui::WindowApp> inner_;
  std::function<CaptureView()> look_;
  std::filesystem::path folder_;
  std::shared_ptr<CaptureOutcome> outcome_;
  CapturePlan plan_;
};

}  // namespace zu::dev_shot
