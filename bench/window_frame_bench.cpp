// The launcher window's cost: the median time of one frame of the animated
// main screen (building it on the CPU, and in all until the GPU is done),
// against a frame that only clears the window, measured in the same run; how
// many frames the focused, animating window draws in 5 s (at most the clock's
// cap of 60 a second, whatever the driver does with vsync: Xvfb ignores it);
// and how many an unfocused idle window draws in 10 s (target about 20, from
// the 500 ms idle cadence).
//   window_frame_bench [frames=300]
// Without a display it runs itself under Xvfb.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/launcher_config.h"
#include "app/screens/launcher_view.h"
#include "app/window_layout.h"
#include "dev_shot/shot_request.h"
#include "machine.h"
#include "window/window_shell.h"

namespace {

using namespace std::chrono_literals;

// Wraps an application: counts its frames, keeps them coming back to back
// when asked, and closes the window after a number of frames or a duration.
struct Counts {
  int frames = 0;
  bool focused_seen = false;
};

class Driver final : public zu::ui::WindowApp {
 public:
  Driver(std::unique_ptr<zu::ui::WindowApp> inner, bool continuous, int max_frames, std::chrono::milliseconds max_time,
         Counts& counts)
      : inner_(std::move(inner)),
        continuous_(continuous),
        max_frames_(max_frames),
        max_time_(max_time),
        counts_(counts) {}

  void frame(zu::ui::FrameContext& ctx) override {
    const auto now = std::chrono::steady_clock::now();
    if (counts_.frames == 0) start_ = now;
    if (now - start_ >= max_time_ || counts_.frames >= max_frames_) {
      ctx.request_close();
      return;
    }
    ++counts_.frames;
    counts_.focused_seen = counts_.focused_seen || ctx.focused();
    if (inner_) inner_->frame(ctx);
    if (continuous_) ctx.repaint_after(0ms);
  }
  void on_exit(const zu::ui::ExitInfo& /*info*/) override {}  // the launcher would save settings

 private:
  std::unique_ptr<zu::ui::WindowApp> inner_;
  bool continuous_;
  int max_frames_;
  std::chrono::milliseconds max_time_;
  Counts& counts_;
  std::chrono::steady_clock::time_point start_;
};

struct Medians {
  double cpu_ms = 0;
  double total_ms = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

zu::ui::WindowOptions options() {
  zu::ui::WindowOptions o;
  o.title = "window_frame_bench";
  o.app_name = o.title;
  o.window_size = {1280, 720};
  o.minimum_size = zu::app::min_window_size;
  return o;
}

// The launcher on its sample patching screen (the animated one), with no
// network and nothing saved, as the screenshot mode shows it.
zu::app::Launch launch() {
  zu::app::Launch l;
  l.config = zu::app::shipped_launcher_config(".", ".", ".");
  l.shot = zu::dev_shot::ShotRequest{{}, "patching"};
  return l;
}

Medians measure_frames(bool launcher, int frames) {
  std::vector<double> cpu;
  std::vector<double> total;
  Counts counts;
  zu::ui::ShellHooks hooks;
  hooks.always_animate = true;
  hooks.on_frame = [&](const zu::ui::FrameTiming& t) {
    cpu.push_back(std::chrono::duration<double, std::milli>(t.cpu).count());
    total.push_back(std::chrono::duration<double, std::milli>(t.total).count());
  };
  const auto status = zu::ui::run_window(
      options(),
      [&](zu::ui::FrameContext& ctx) -> zu::Result<std::unique_ptr<zu::ui::WindowApp>> {
        std::unique_ptr<zu::ui::WindowApp> inner;
        if (launcher) {
          auto made = zu::ui::launcher_factory()(launch(), ctx);
          if (!made) return std::move(made).error();
          inner = std::move(made).value();
        }
        return std::unique_ptr<zu::ui::WindowApp>(
            std::make_unique<Driver>(std::move(inner), true, frames, 600s, counts));
      },
      hooks);
  if (!status) {
    std::fprintf(stderr, "window: %s\n", status.error().render().c_str());
    std::exit(2);
  }
  // The first frames build the font texture and warm the caches.
  const auto skip = std::min<std::size_t>(10, cpu.size());
  return {median({cpu.begin() + static_cast<std::ptrdiff_t>(skip), cpu.end()}),
          median({total.begin() + static_cast<std::ptrdiff_t>(skip), total.end()})};
}

// The launcher left alone for `span`: focused, it animates at the frame cap;
// unfocused, it draws at the idle cadence.
Counts frames_left_alone(std::chrono::milliseconds span, bool focused) {
  Counts counts;
  zu::ui::ShellHooks hooks;
  hooks.start_unfocused = !focused;
  const auto status = zu::ui::run_window(
      options(),
      [&](zu::ui::FrameContext& ctx) -> zu::Result<std::unique_ptr<zu::ui::WindowApp>> {
        auto made = zu::ui::launcher_factory()(launch(), ctx);
        if (!made) return std::move(made).error();
        return std::unique_ptr<zu::ui::WindowApp>(
            std::make_unique<Driver>(std::move(made).value(), false, 1 << 30, span, counts));
      },
      hooks);
  if (!status) std::exit(2);
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  zu::bench::print_machine();
  if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
    std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1920x1080x24 -nolisten tcp")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return 2;
  }
  const int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 300;

  const Medians empty = measure_frames(false, frames);
  const Medians main_screen = measure_frames(true, frames);
  std::printf("animated main screen, median of %d frames: %.2f ms CPU, %.2f ms in all\n", frames - 10,
              main_screen.cpu_ms, main_screen.total_ms);
  std::printf("clear-only frame (peer):              %.2f ms CPU, %.2f ms in all\n", empty.cpu_ms, empty.total_ms);
  std::printf("ratio (main screen / clear-only, in all): %.2f\n",
              main_screen.total_ms / std::max(empty.total_ms, 1e-6));

  const Counts animating = frames_left_alone(5s, true);
  std::printf("focused animated window: %d frames in 5 s (cap 60 a second: at most 301; ratio %.2f)%s\n",
              animating.frames, animating.frames / 300.0,
              animating.focused_seen ? "" : " [the window never had the focus]");
  const Counts idle = frames_left_alone(10s, false);
  std::printf("unfocused idle window: %d frames in 10 s (target about 20; ratio %.2f)%s\n", idle.frames,
              idle.frames / 20.0, idle.focused_seen ? " [the window had the focus]" : "");
  return 0;
}
