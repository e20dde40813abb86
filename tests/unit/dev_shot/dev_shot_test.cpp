/*
 * Tests the pieces of the one-picture mode. The frame bookkeeping decides when to ask for the
 * picture, save it or give up. The file extension picks the picture format before the file is
 * written. The request is read from two environment variables.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include "dev_shot/picture_file.h"
#include "dev_shot/shot_bookkeeping.h"
#include "dev_shot/shot_request.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zu::dev_shot {
namespace {

TEST(ShotBookkeeping, AsksForThePictureInTheSixthFrameOnceAndSavesWhenItArrives) {
  ShotBookkeeping book;
  ShotBookkeeping::Clock::time_point now{};
  // Each frame moves the clock 500 ms on, so the eleventh frame ends 5.5 s after the start without
  // the bookkeeping giving up.
  const auto frame_at = [&](bool arrived) {
    now += std::chrono::milliseconds(500);
    return book.end_of_frame(arrived, now);
  };
  for (int frame = 1; frame <= 5; ++frame) EXPECT_EQ(frame_at(false), ShotStep::keep_going) << frame;
  EXPECT_EQ(frame_at(false), ShotStep::request_picture);
  EXPECT_TRUE(book.requested());
  // Frames that run before the picture arrives do not ask again.
  for (int frame = 7; frame <= 10; ++frame) EXPECT_EQ(frame_at(false), ShotStep::keep_going) << frame;
  // frame_count is 11 because every end_of_frame call is counted, both before and after the
  // request.
  EXPECT_EQ(frame_at(true), ShotStep::save_and_close);
  EXPECT_EQ(book.frame_count(), 11U);
}

// A window whose framebuffer never gets a size never delivers the picture:
// the mode gives up at the time limit, counted from the first frame.
TEST(ShotBookkeeping, GivesUpWhenThePictureHasNotArrivedInTime) {
  ShotBookkeeping book;
  const ShotBookkeeping::Clock::time_point start{std::chrono::hours(1)};
  // The limit is measured from this first call's time point, not from the clock's zero, which is
  // why the start is an hour in.
  EXPECT_EQ(book.end_of_frame(false, start), ShotStep::keep_going);
  for (int frame = 2; frame <= 6; ++frame) book.end_of_frame(false, start + std::chrono::milliseconds(frame));
  EXPECT_TRUE(book.requested());
  EXPECT_EQ(book.end_of_frame(false, start + shot_time_limit - std::chrono::milliseconds(1)), ShotStep::keep_going);
  EXPECT_EQ(book.end_of_frame(false, start + shot_time_limit), ShotStep::give_up);
  // A picture that arrives at the last moment is still saved.
  ShotBookkeeping late;
  late.end_of_frame(false, start);
  // An arrived picture wins over the limit: even at twice the limit the step is save_and_close,
  // not give_up.
  EXPECT_EQ(late.end_of_frame(true, start + shot_time_limit * 2), ShotStep::save_and_close);
}

TEST(PictureFile, FormatComesFromTheExtension) {
  struct Case {
    const char* path;
    std::optional<PictureFormat> want;
  };
  // Only the last extension counts, and its case is ignored. A bare name, or another extension
  // after a known one, gives no format.
  const Case cases[] = {
      {"shot.png", PictureFormat::png},
      {"dir/SHOT.PNG", PictureFormat::png},
      {"a.jpg", PictureFormat::jpeg},
      {"a.jpeg", PictureFormat::jpeg},
      {"a.bmp", PictureFormat::bmp},
      {"a.gif", std::nullopt},
      {"png", std::nullopt},
      {"", std::nullopt},
      {"a.png.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(picture_format_for(c.path), c.want) << c.path;
}

TEST(PictureFile, WritesPngWithAlphaAndReportsFailures) {
  test::TempDir dir;
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  ASSERT_TRUE(write_picture(dir / "out.png", 2, 2, rgba).ok());
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load((dir / "out.png").string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  // PNG keeps alpha exactly, so the 16 bytes read back match the 2 × 2 RGBA input, including the 0
  // and 128 alphas.
  EXPECT_EQ(std::vector<std::uint8_t>(px, px + 16), rgba);
  stbi_image_free(px);
  // BMP and JPEG need only be written without error; JPEG is lossy, so its bytes are not compared.
  EXPECT_TRUE(write_picture(dir / "out.bmp", 2, 2, rgba).ok());
  EXPECT_TRUE(write_picture(dir / "out.jpg", 2, 2, rgba).ok());

  const auto unknown = write_picture(dir / "out.tiff", 2, 2, rgba);
  ASSERT_FALSE(unknown.ok());
  const auto missing = write_picture(dir / "no" / "such" / "out.png", 2, 2, rgba);
  ASSERT_FALSE(missing.ok());
  // The failure line ends in a newline, ready to print as it is.
  EXPECT_EQ(save_failure_line(Error("disk full")), "no se pudo guardar la captura: disk full\n");
}

TEST(ShotRequest, ThePathSwitchesTheModeOnEvenWhenEmpty) {
  {
    test::ScopedEnv shot("ZUPATCHER_SHOT", std::nullopt);
    EXPECT_FALSE(read_shot_request().has_value());
  }
  {
    // An empty ZUPATCHER_SHOT still turns the mode on with an empty path; with the state variable
    // unset, the state is idle.
    test::ScopedEnv shot("ZUPATCHER_SHOT", "");
    test::ScopedEnv state("ZUPATCHER_SHOT_STATE", std::nullopt);
    const auto request = read_shot_request();
    ASSERT_TRUE(request.has_value());
    EXPECT_TRUE(request->path.empty());
    EXPECT_EQ(request->state, "idle");
  }
  {
    test::ScopedEnv shot("ZUPATCHER_SHOT", "/tmp/x.png");
    test::ScopedEnv state("ZUPATCHER_SHOT_STATE", "Patching");
    EXPECT_EQ(read_shot_request()->state, "Patching");  // kept exactly; the screens compare case-sensitively
  }
  {
    test::ScopedEnv shot("ZUPATCHER_SHOT", "/tmp/x.png");
    test::ScopedEnv state("ZUPATCHER_SHOT_STATE", "\xff\xfe");
#ifdef _WIN32
    // Windows' environment is UTF-16: what is not Unicode there is a lone
    // surrogate (the bytes above would arrive as replacement characters).
    SetEnvironmentVariableW(L"ZUPATCHER_SHOT_STATE", L"\xD800");
#endif
    // A state that cannot be read as text falls back to idle, the same as an unset one.
    EXPECT_EQ(read_shot_request()->state, "idle");
  }
}

}  // namespace
}  // namespace zu::dev_shot
