// An archive another program holds open without sharing (the game, a scan):
// the update fails naming the archive, changes nothing, and succeeds when
// tried again once the holder has let go.
#include <gtest/gtest.h>
#include <windows.h>

#include "support/windows_test.h"
#include "zu/grf.h"
#include "zu/platform/process.h"
#include "zu/platform/process_info.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

namespace fs = std::filesystem;
using wintest::ScopedEnvVar;

// The child started below opens the archive with no sharing before it writes its record, so once
// the record appears the archive is held, and it stays held until the release file exists.
TEST(WindowsHeldArchive, UpdateFailsNamingTheArchiveThenSucceedsOnceReleased) {
  wintest::TempFolder dir(L"zu-held-archive");
  const fs::path archive = dir / L"cobalt.grf";
  ASSERT_TRUE(put_entry(archive, "data\\old.txt", as_bytes("old"), false).ok());
  // Kept so that, after the child lets go, the test can show the failed update left every byte of
  // the archive as it was.
  const std::string before = wintest::read_bytes(archive);
  const fs::path record = dir / L"record";
  const fs::path release = dir / L"release";
  // The child inherits these variables: where to write its record, which file to hold without
  // sharing, and which file's appearance lets it go.
  ScopedEnvVar record_env(L"ZU_CHILD_RECORD", record.wstring());
  ScopedEnvVar lock_env(L"ZU_CHILD_LOCK", archive.wstring());
  ScopedEnvVar hold_env(L"ZU_CHILD_HOLD", release.wstring());
  ASSERT_FALSE(platform::start_process(wintest::child_program(), {}, {}));
  // Waiting for the record puts the update after the child has opened the archive; without it, the
  // update could run before the archive is held.
  const auto child = wintest::wait_for_record(record);
  ASSERT_TRUE(child.has_value());

  const GrfNewEntry entry{"data\\new.txt", as_bytes("new")};
  const auto held = update_entries(archive, std::span(&entry, 1), false);
  ASSERT_FALSE(held.status.ok());
  EXPECT_EQ(held.status.error().kind(), ErrorKind::in_use);
  EXPECT_NE(held.status.error().render().find("file in use by another program: " + platform::path_to_utf8(archive)),
            std::string::npos)
      << held.status.error().render();
  EXPECT_EQ(held.applied, 0u);

  // Creating the release file ends the child's wait (it polls every 10 ms); it then closes the
  // archive and exits.
  wintest::write_bytes(release, "");
  // Waits up to 500 × 10 ms = 5 s for the child to exit, so its handle is closed before the
  // archive is compared and updated again.
  for (int i = 0; i < 500 && platform::process_alive(child->pid); ++i) Sleep(10);
  EXPECT_EQ(wintest::read_bytes(archive), before) << "the held archive was changed";
  const auto again = update_entries(archive, std::span(&entry, 1), false);
  ASSERT_TRUE(again.status.ok()) << again.status.error().render();
  const auto read = read_entry(archive, "data\\new.txt");
  ASSERT_TRUE(read.ok()) << read.error().render();
  EXPECT_EQ(std::string(read->begin(), read->end()), "new");
}

}  // namespace
}  // namespace zu
