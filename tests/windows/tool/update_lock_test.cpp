// zupatch.exe and the single-instance lock: an update refuses to run while
// another process holds the game folder's lock, naming the owner, and runs
// once it is released.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/windows_test.h"
#include "zu/instance_lock.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

namespace fs = std::filesystem;
using test::run_zupatch;
using test::ToolRun;

TEST(WindowsToolLock, UpdateWaitsForNoOtherInstance) {
  wintest::TempFolder game(L"juego con espacios ñ");
  // Nothing listens on port 1: with the lock free the update fails later, at
  // the manifest.
  std::vector<std::string> args = test::words(
      "update --manifest-url https://localhost:1/manifest.json --server-id lock-test --pubkey " + std::string(64, '0'));
  args.insert(args.end(), {"--game-dir", platform::path_to_utf8(game.path())});
  const std::string busy = "another ZUPatcher instance is running (pid " + std::to_string(GetCurrentProcessId()) + ")";
  {
    auto lock = acquire_instance_lock(game.path());
    ASSERT_TRUE(lock.ok()) << lock.error().render();
    const ToolRun held = run_zupatch(game.path(), args);
    EXPECT_EQ(held.status, 1);
    EXPECT_NE(held.err.find(busy), std::string::npos) << held.err;
  }
  const ToolRun free = run_zupatch(game.path(), args);
  EXPECT_EQ(free.status, 1);
  EXPECT_EQ(free.err.find("another ZUPatcher instance"), std::string::npos) << free.err;
  EXPECT_FALSE(fs::exists(game / L".zupatcher.lock"));
}

}  // namespace
}  // namespace zu
