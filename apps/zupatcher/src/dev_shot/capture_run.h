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

// The launcher a capture run wraps, and what it showed in the frame just
// drawn (the window's size is read by the run).
struct CapturedApp {
  std::unique_ptr<ui::WindowApp> app;
  std::function<CaptureView()> look;
};
using CapturedAppMaker = std::function<CapturedApp(ui::FrameContext& context)>;

// Makes the launcher once the window has settled (its first check starts
// then, so the checking phase is on a picture too), draws its frames, and
// asks the window for the pictures the plan wants.
class CaptureRun final : public ui::WindowApp {
 public:
  CaptureRun(CapturedAppMaker make, std::filesystem::path folder, std::shared_ptr<CaptureOutcome> outcome);

  void frame(ui::FrameContext& context) override;
  bool may_close() override { return !inner_.app || inner_.app->may_close(); }
  void on_exit(const ui::ExitInfo& info) override {
    if (inner_.app) inner_.app->on_exit(info);
  }

 private:
  void save(const std::filesystem::path& path, const ui::Capture& capture);
  void note_failure(Error error);

  CapturedAppMaker make_;
  CapturedApp inner_;
  std::filesystem::path folder_;
  std::shared_ptr<CaptureOutcome> outcome_;
  CapturePlan plan_;
};

}  // namespace zu::dev_shot
