// The installed version and hashes of a player whose user name no ANSI code
// page holds: the record lands under %LOCALAPPDATA% and is read back from it.
#include "zu/platform/user_folders.h"
#include "zu/state.h"

#include <gtest/gtest.h>

#include "support/windows_test.h"

namespace zu {
namespace {

namespace fs = std::filesystem;

TEST(WindowsState, LivesUnderALocalAppDataWithANonAsciiUserName) {
  wintest::TempFolder dir;
  const fs::path local = dir / L"Users" / L"José Ñandú 日本 \U0001D11E" / L"AppData" / L"Local";
  fs::create_directories(local);
  const wintest::ScopedEnvVar env(L"LOCALAPPDATA", local.wstring());

  // The launcher finds the per-user base once and places its folders under it.
  const fs::path path = state_path(data_dir(platform::local_app_data_base(), "cobalt-reach-zu"));
  EXPECT_EQ(path.wstring(), (local / L"cobalt-reach-zu" / L"zupatcher" / L"state.json").wstring());
  LocalState state;
  state.last_client_version = 7;
  state.file_hashes = {{"data\\cobalt.grf", "00ff"}, {"Juego ñ.exe", "abcd"}};
  const auto saved = save_state(state, path);
  ASSERT_TRUE(saved.ok()) << saved.error().render();
  ASSERT_TRUE(fs::is_regular_file(local / L"cobalt-reach-zu" / L"zupatcher" / L"state.json"));

  const auto loaded = load_state(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error().render();
  EXPECT_EQ(loaded->last_client_version, 7u);
  EXPECT_EQ(loaded->file_hashes, state.file_hashes);
}

}  // namespace
}  // namespace zu
