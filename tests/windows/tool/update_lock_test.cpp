// zupatch.exe and the single-instance lock: an update refuses to run while
// another process holds the game folder's lock, naming the owner, and runs
// once it is released.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/windows_test.h"
#include "tool_process.h"
#include "zu/instance_lock.h"

namespace zu {
namespace {

namespace fs = std::filesystem;
using wintest::run_zupatch;
using wintest::ToolResult;

TEST(WindowsToolLock, UpdateWaitsForNoOtherInstance) {
  wintest::TempFolder game(L"juego con espacios ñ");
  // Nothing listens on port 1: with the lock free the update fails later, at
  // the manifest.
  const std::wstring args = L"update --game-dir \"" + game.path().wstring() +
                            L"\" --manifest-url https://localhost:1/manifest.json --server-id lock-test --pubkey " +
                            std::wstring(64, L'0');
  const std::string busy = "another ZUPatcher instance is running (pid " + std::to_string(GetCurrentProcessId()) + ")";
  {
    auto lock = acquire_instance_lock(game.path());
    ASSERT_TRUE(lock.ok()) << lock.error().render();
    const ToolResult held = run_zupatch(game.path(), args);
    EXPECT_EQ(held.exit_code, 1u);
    EXPECT_NE(held.err.find(busy), std::string::npos) << held.err;
  }
  const ToolResult free = run_zupatch(game.path(), args);
  EXPECT_EQ(free.exit_code, 1u);
  EXPECT_EQ(free.err.find("another ZUPatcher instance"), std::string::npos) << free.err;
  EXPECT_FALSE(fs::exists(game / L".zupatcher.lock"));
}

}  // namespace
}  // namespace zu
