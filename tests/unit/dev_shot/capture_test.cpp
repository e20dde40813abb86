#include <gtest/gtest.h>
#include <stb_image.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dev_shot/capture_rules.h"
#include "dev_shot/capture_run.h"
#include "support/temp_dir.h"

namespace zu::dev_shot {
namespace {

using app::Phase;
using app::PhaseKind;

// One frame of a run: what it showed, and what the plan must answer.
struct Frame {
  CaptureView view;
  std::optional<std::string> picture;
  bool close = false;
  bool failed = false;
};

constexpr ui::Vec2 window_size{1280, 720};
CaptureView shows(PhaseKind kind, bool offline = false) {
  return {Phase{kind}, offline, "sin espacio en disco", window_size};
}
CaptureView working(bool repair) { return {Phase::working(repair), false, {}, window_size}; }
// A frame that must be saved under `name`, and may end the run.
Frame take(CaptureView view, std::string name, bool close = false, bool failed = false) {
  return {std::move(view), std::move(name), close, failed};
}
// A frame of a phase already taken.
Frame again(CaptureView view) { return {std::move(view), std::nullopt, false, false}; }

TEST(CapturePlan, TakesTheFirstFrameOfEachPhaseAndEndsAtTheFirstTerminalOne) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"a whole run; patching lasts one frame",
       {take(shows(PhaseKind::checking), "01-checking.png"), again(shows(PhaseKind::checking)),
        take(working(false), "02-patching.png"), take(shows(PhaseKind::ready), "03-ready.png", true)}},
      {"nothing to patch",
       {take(shows(PhaseKind::checking), "01-checking.png"), take(shows(PhaseKind::ready), "02-ready.png", true)}},
      {"a repair and a self-update are named apart",
       {take(shows(PhaseKind::self_updating), "01-self-update.png"), take(working(true), "02-repairing.png"),
        again(working(true)), take(shows(PhaseKind::ready), "03-ready.png", true)}},
      {"an error is taken and fails the run",
       {take(shows(PhaseKind::checking), "01-checking.png"), take(working(false), "02-patching.png"),
        take(shows(PhaseKind::failed), "03-error.png", true, true)}},
      {"an offline ready fails the run",
       {take(shows(PhaseKind::checking), "01-checking.png"),
        take(shows(PhaseKind::ready, true), "02-ready.png", true, true)}},
      {"a missing client fails it", {take(shows(PhaseKind::client_missing), "01-missing.png", true, true)}},
      {"so does a cancelled update",
       {take(working(false), "01-patching.png"), take(shows(PhaseKind::cancelled), "02-cancelled.png", true, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePlan plan;
    CapturePlan::Clock::time_point now{};
    // The window settles first: those frames take nothing.
    for (std::uint32_t i = 1; i < settle_frames; ++i) {
      const CaptureStep step = plan.end_of_frame(c.frames.front().view, now);
      EXPECT_TRUE(step.settling);
      EXPECT_FALSE(step.picture || step.close || step.failure);
    }
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      now += std::chrono::milliseconds(16);
      const CaptureStep step = plan.end_of_frame(f.view, now);
      EXPECT_EQ(step.picture, f.picture) << "frame " << i;
      EXPECT_EQ(step.close, f.close) << "frame " << i;
      EXPECT_EQ(step.failure.has_value(), f.failed) << "frame " << i;
    }
    // Once ended, later frames ask for nothing.
    const CaptureStep after = plan.end_of_frame(shows(PhaseKind::checking), now);
    EXPECT_TRUE(plan.ended());
    EXPECT_FALSE(after.picture || after.close || after.failure);
  }
}

// Right after the window opens or changes size its picture can be torn: a
// new phase is taken only once the size has held for settle_frames frames,
// and a run does not end before its last picture.
TEST(CapturePlan, WaitsForTheWindowToSettleBeforeTakingOrEnding) {
  CapturePlan plan;
  CapturePlan::Clock::time_point now{};
  const auto at = [&](CaptureView view, ui::Vec2 size) {
    now += std::chrono::milliseconds(16);
    view.size = size;
    return plan.end_of_frame(view, now);
  };
  // No size at all (minimised) never settles.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(at(shows(PhaseKind::checking), {0, 0}).settling);
  for (std::uint32_t i = 1; i < settle_frames; ++i) EXPECT_TRUE(at(shows(PhaseKind::checking), {860, 600}).settling);
  EXPECT_EQ(at(shows(PhaseKind::checking), {860, 600}).picture, "01-checking.png");
  // Resized (the first fit) as the update starts, ready as it settles.
  EXPECT_TRUE(at(working(false), window_size).settling);
  EXPECT_TRUE(at(working(false), window_size).settling);
  const auto early = at(shows(PhaseKind::ready), window_size);
  EXPECT_TRUE(early.settling);
  EXPECT_FALSE(early.close);
  const auto last = at(shows(PhaseKind::ready), window_size);
  EXPECT_EQ(last.picture, "02-ready.png");
  EXPECT_TRUE(last.close);
  EXPECT_FALSE(last.failure);
}

TEST(CapturePlan, FailureTextsSayWhy) {
  CapturePlan plan;
  for (std::uint32_t i = 1; i < settle_frames; ++i) plan.end_of_frame(shows(PhaseKind::failed), {});
  const auto step = plan.end_of_frame(shows(PhaseKind::failed), {});
  ASSERT_TRUE(step.failure);
  EXPECT_EQ(*step.failure, "el launcher terminó con un error: sin espacio en disco");
}

TEST(CapturePlan, GivesUpAtTheTimeLimitCountedFromTheFirstFrame) {
  CapturePlan plan;
  const CapturePlan::Clock::time_point start{std::chrono::hours(1)};
  for (std::uint32_t i = 1; i < settle_frames; ++i) plan.end_of_frame(working(false), start);
  EXPECT_EQ(plan.end_of_frame(working(false), start).picture, "01-patching.png");
  const auto before = plan.end_of_frame(working(false), start + capture_time_limit - std::chrono::milliseconds(1));
  EXPECT_FALSE(before.close || before.failure);
  const auto late = plan.end_of_frame(working(false), start + capture_time_limit);
  EXPECT_TRUE(late.close);
  ASSERT_TRUE(late.failure);
  EXPECT_EQ(*late.failure, "el launcher no llegó a Listo en 120 s");
  EXPECT_FALSE(late.picture);

  // A window that never gets a size, before the launcher is made, ends the
  // same way.
  CapturePlan unsized;
  EXPECT_TRUE(unsized.settle({0, 0}, start).settling);
  const auto never = unsized.settle({0, 0}, start + capture_time_limit);
  EXPECT_TRUE(never.close);
  EXPECT_EQ(never.failure, late.failure);
  EXPECT_TRUE(unsized.ended());
}

// A frame context that renders nothing: a requested picture is a 2 × 1
// picture handed over when the test says the frame was rendered.
class RecordingContext final : public ui::FrameContext {
 public:
  void rendered() {
    const ui::Capture picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    for (auto& done : std::exchange(pending_, {})) done(picture);
  }
  int closes = 0;

  [[nodiscard]] const ui::FontSet& fonts() const override { return fonts_; }
  [[nodiscard]] const ui::BackgroundTexture& background() const override { return background_; }
  [[nodiscard]] double time() const override { return 0; }
  [[nodiscard]] ui::Rect content_rect() const override { return {0, 0, 2, 1}; }
  [[nodiscard]] bool animate() const override { return false; }
  [[nodiscard]] bool focused() const override { return false; }
  [[nodiscard]] bool minimized() const override { return false; }
  [[nodiscard]] std::optional<ui::Vec2> outer_position() const override { return std::nullopt; }
  [[nodiscard]] std::optional<ui::Vec2> monitor_size() const override { return std::nullopt; }
  [[nodiscard]] const std::optional<ShotRequest>& shot() const override { return no_shot_; }
  [[nodiscard]] platform::NativeWindow native_window() const override { return nullptr; }
  [[nodiscard]] ui::RepaintHandle repaint_handle() const override { return {}; }
  void repaint_after(std::chrono::milliseconds /*delay*/) override {}
  void request_close() override { ++closes; }
  void minimize() override {}
  void set_inner_size(ui::Vec2 /*size*/) override {}
  void begin_drag() override {}
  void request_attention() override {}
  void capture_frame(std::function<void(const ui::Capture&)> done) override { pending_.push_back(std::move(done)); }

 private:
  ui::FontSet fonts_;
  ui::BackgroundTexture background_;
  std::optional<ShotRequest> no_shot_;
  std::vector<std::function<void(const ui::Capture&)>> pending_;
};

// The launcher stand-in: the test sets what it shows, and whether it refuses
// to close (as the launcher does until a cancelled update has stopped).
class ScriptedApp final : public ui::WindowApp {
 public:
  ScriptedApp() = default;
  void frame(ui::FrameContext& /*context*/) override { ++frames; }
  bool may_close() override {
    ++close_asks;
    return !refuse_close;
  }
  void on_exit(const ui::ExitInfo& /*info*/) override { ++exits; }
  bool refuse_close = false;
  int frames = 0;
  int close_asks = 0;
  int exits = 0;
};

struct CaptureFixture : ::testing::Test {
  test::TempDir dir;
  CaptureView view = shows(PhaseKind::checking);
  ScriptedApp* app = nullptr;
  std::shared_ptr<CaptureOutcome> outcome = std::make_shared<CaptureOutcome>();
  RecordingContext context;

  int made = 0;

  std::unique_ptr<CaptureRun> make(const std::filesystem::path& folder) {
    auto maker = [this](ui::FrameContext& /*context*/) {
      ++made;
      auto inner = std::make_unique<ScriptedApp>();
      app = inner.get();
      return CapturedApp{std::move(inner), [this] { return view; }};
    };
    return std::make_unique<CaptureRun>(maker, folder, outcome);
  }
  void frame(CaptureRun& run) {
    run.frame(context);
    context.rendered();
  }
  // The frames before the window counts as settled: the launcher is not
  // made yet, and nothing is taken.
  void settle(CaptureRun& run) {
    for (std::uint32_t i = 1; i < settle_frames; ++i) frame(run);
  }
};

TEST_F(CaptureFixture, SavesEachPhaseAsAPngAndClosesAtReady) {
  const auto folder = dir / "shots";  // made on the first picture
  auto run = make(folder);
  settle(*run);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(run->may_close());
  EXPECT_TRUE(outcome->pictures.empty());
  // The launcher's first frame is already a settled one: its first phase is taken.
  frame(*run);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(outcome->pictures.size(), 1U);
  frame(*run);
  view = working(false);
  frame(*run);
  view = shows(PhaseKind::ready);
  frame(*run);
  EXPECT_EQ(app->frames, 4);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(context.closes, 1);
  EXPECT_TRUE(outcome->status);
  ASSERT_EQ(outcome->pictures.size(), 3U);
  EXPECT_EQ(outcome->pictures[0], folder / "01-checking.png");
  EXPECT_EQ(outcome->pictures[2], folder / "03-ready.png");
  int w = 0;
  int h = 0;
  int channels = 0;
  // stb opens a narrow name: the temporary folder's name is plain ASCII.
  unsigned char* px = stbi_load((folder / "02-patching.png").string().c_str(), &w, &h, &channels, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[6], 255);
  stbi_image_free(px);
  run->on_exit({});
  EXPECT_EQ(app->exits, 1);
}

// The run ends with a failure; while the launcher refuses to close (an
// update still stopping) the window is left for it to close.
TEST_F(CaptureFixture, AFailedEndIsReportedAndARefusedCloseIsNotForced) {
  view = working(false);
  auto run = make(dir.path());
  settle(*run);
  frame(*run);
  view = shows(PhaseKind::failed);
  app->refuse_close = true;
  frame(*run);
  EXPECT_EQ(app->close_asks, 1);
  EXPECT_EQ(context.closes, 0);
  ASSERT_FALSE(outcome->status);
  EXPECT_EQ(outcome->status.error().render(),
            "captura de la ejecución: el launcher terminó con un error: sin espacio en disco");
  EXPECT_EQ(outcome->pictures.size(), 2U);
}

TEST_F(CaptureFixture, APictureThatCannotBeWrittenFailsTheRun) {
  test::write_file(dir / "file", "");
  auto run = make(dir / "file" / "shots");  // a folder under a plain file
  view = shows(PhaseKind::ready);
  settle(*run);
  frame(*run);
  EXPECT_FALSE(outcome->status);
  EXPECT_TRUE(outcome->pictures.empty());
}

}  // namespace
}  // namespace zu::dev_shot
