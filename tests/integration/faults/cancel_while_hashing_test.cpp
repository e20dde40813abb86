// Ctrl-C while `zupatch update` and `zupatch check` hash a large file: the
// tool must end as cancelled (status 130) soon after the signal, not once
// the file is hashed. The file is 8 GiB and sparse (nothing is written to
// disk); hashing it whole takes several seconds even on a fast machine,
// and the bound is generous for a loaded one (bench/update_cancel_bench
// measures the time itself).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "support/test_manifest.h"
#include "tool_process.h"
#include "zu/hash.h"
#include "zu/manifest.h"

#ifndef _WIN32

namespace zu::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t big_size = std::uint64_t{8} << 30;

TEST(CancelWhileHashing, CtrlCEndsTheUpdateAndTheCheckWithinSeconds) {
  TempDir root;
  const fs::path game = root.path() / "game";
  fs::create_directories(game);
  std::ofstream(game / "big.bin", std::ios::binary).close();
  fs::resize_file(game / "big.bin", big_size);

  HttpsServer server;
  Manifest manifest;
  manifest.client_version = 7;
  manifest.published_at = "2026-12-14";
  manifest.base_url = server.url("/patch/");
  manifest.default_grf = "data.grf";
  ManifestFile big;
  big.path = "big.bin";
  big.size = big_size;
  big.hash = std::string(64, '0');  // any hash: the file is hashed before it is compared
  big.delivery = DeliveryKind::raw;
  big.raw = "raw/big.bin";
  manifest.files.push_back(big);
  server.serve("/manifest.json", signed_text(manifest));

  const ScopedEnv data{"LOCALAPPDATA", (root.path() / "data").string()};
  const ScopedEnv temp{"XDG_CACHE_HOME", (root.path() / "tmp").string()};
  fs::create_directories(root.path() / "tmp");
  for (const std::string command : {"update", "check"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> args = {ZU_ZUPATCH_BIN,   command,
                                           "--game-dir",     game.string(),
                                           "--manifest-url", server.url("/manifest.json"),
                                           "--pubkey",       to_hex(test_key()),
                                           "--ca-file",      server.ca_file().string()};
    // The signal comes once the manifest is in (the update logs it; the
    // check says nothing until it is done, so it gets a moment instead).
    std::optional<Seconds> sent;
    const auto run = run_tool(
        args,
        [&](Seconds now, const std::vector<OutputLine>& lines) {
          const bool planning =
              command == "check" ? now > Seconds(0.5) : !lines.empty() && lines.back().text.starts_with("Manifiesto v");
          if (planning && !sent) sent = now + Seconds(0.2);
          return sent && now >= *sent;
        },
        SIGINT);
    ASSERT_TRUE(run.signalled) << run.output();
    EXPECT_EQ(run.exit_code, 130) << run.output();
    EXPECT_LT((run.took - *sent).count(), 3.0) << run.output();
  }
}

}  // namespace
}  // namespace zu::test

#endif
