// The window shell in this process: each test runs itself again under Xvfb
// (the suite may run without a display) and checks what the window did.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/window_layout.h"
#include "in_display.h"
#include "window/window_shell.h"

namespace {

using namespace std::chrono_literals;

// An application made of one function called every frame.
class Probe final : public zu::ui::WindowApp {
 public:
  explicit Probe(std::function<void(zu::ui::FrameContext&, int)> each) : each_(std::move(each)) {}
  void frame(zu::ui::FrameContext& ctx) override { each_(ctx, ++frames_); }
  void on_exit(const zu::ui::ExitInfo& info) override { exit_position = info.outer_position; }
  std::optional<zu::ui::Vec2> exit_position;

 private:
  std::function<void(zu::ui::FrameContext&, int)> each_;
  int frames_ = 0;
};

zu::ui::WindowOptions options(std::optional<zu::ui::Vec2> position) {
  zu::ui::WindowOptions o;
  o.title = "Cobalt Reach ZU";
  o.app_name = o.title;
  o.window_size = {1280, 720};
  o.minimum_size = zu::app::min_window_size;
  o.position = position;
  return o;
}

zu::Status run(const zu::ui::WindowOptions& o, std::function<void(zu::ui::FrameContext&, int)> each) {
  return zu::ui::run_window(o, [&](zu::ui::FrameContext&) -> zu::Result<std::unique_ptr<zu::ui::WindowApp>> {
    return std::unique_ptr<zu::ui::WindowApp>(std::make_unique<Probe>(each));
  });
}

TEST(WindowProcess, OpensAtTheSavedPositionWithTheRequestedSize) {
  if (!zu::test::in_display()) return;
  std::optional<zu::ui::Vec2> seen;
  zu::ui::Rect content;
  const auto status = run(options(zu::ui::Vec2{120, 80}), [&](zu::ui::FrameContext& ctx, int frame) {
    seen = ctx.outer_position();
    content = ctx.content_rect();
    if (frame >= 2) ctx.request_close();
    ctx.repaint_after(0ms);
  });
  ASSERT_TRUE(status.ok()) << status.error().render();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, (zu::ui::Vec2{120, 80}));
  EXPECT_EQ(content, (zu::ui::Rect{0, 0, 1280, 720}));
}

TEST(WindowProcess, WithoutASavedPositionThePlatformPlacesItNotCentred) {
  if (!zu::test::in_display()) return;
  std::optional<zu::ui::Vec2> seen;
  const auto status = run(options(std::nullopt), [&](zu::ui::FrameContext& ctx, int frame) {
    seen = ctx.outer_position();
    if (frame >= 2) ctx.request_close();
    ctx.repaint_after(0ms);
  });
  ASSERT_TRUE(status.ok());
  ASSERT_TRUE(seen.has_value());
  EXPECT_NE(*seen, (zu::ui::Vec2{320, 180}));
}

TEST(WindowProcess, AWorkerWakesAnIdleWindowAndLateWakeUpsAreHarmless) {
  if (!zu::test::in_display()) return;
  zu::ui::RepaintHandle kept;
  std::atomic<bool> requested{false};
  std::atomic<std::int64_t> asked_ns{0};
  std::chrono::steady_clock::duration woke{};
  std::thread worker;
  const auto now_ns = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  const auto status = run(options(std::nullopt), [&](zu::ui::FrameContext& ctx, int frame) {
    if (frame == 1) {
      kept = ctx.repaint_handle();
      // The window settles (its first frames, focus), then nothing asks for a
      // frame: only the worker's request, or the 500 ms idle cadence much
      // later, can bring the next one.
      worker = std::thread([handle = kept, &requested, &asked_ns, now_ns] {
        std::this_thread::sleep_for(300ms);
        asked_ns = now_ns();
        requested = true;
        handle.request();
      });
    } else if (requested) {
      woke = std::chrono::nanoseconds(now_ns() - asked_ns.load());
      ctx.request_close();
    }
  });
  worker.join();
  ASSERT_TRUE(status.ok());
  EXPECT_GT(woke, 0ns);
  EXPECT_LT(woke, 150ms);
  kept.request();  // the window is gone: nothing happens
}

}  // namespace
