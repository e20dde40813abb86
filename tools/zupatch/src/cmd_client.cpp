// zupatch check / update [--repair]: the launcher's check and update run on a
// game folder without the window, for admins, CI jobs and Linux players.
#include <fmt/format.h>

#include "cli.h"
#include "terminal_progress.h"
#include "zu/build_config.h"
#include "zu/check.h"
#include "zu/platform/interrupt.h"
#include "zu/platform/terminal.h"
#include "zu/platform/user_folders.h"
#include "zu/platform/utf8_path.h"
#include "zu/runner.h"
#include "zu/state.h"

namespace zupatch {
namespace {

// One set of options per command; game_dir defaults to the current folder.
struct ClientOptions {
  std::string game_dir = ".";
  std::string manifest_url;
  std::vector<std::string> fallback_urls;
  std::string pubkey;
  std::string server_id;
  std::string ca_file;
  bool no_verify_hashes = false;
  std::string default_grf;
  bool atomic_grf = false;
  bool repair = false;
};

// The shipped defaults are copied in before the options are registered, so CLI11 shows them in
// help and keeps them when an option is absent. The hash setting is stored inverted to match the
// --no-verify-hashes flag.
void add_client_options(CLI::App* cmd, ClientOptions& o, const zu::EngineConfig& defaults) {
  o.manifest_url = defaults.manifest_url;
  o.fallback_urls = defaults.fallback_manifest_urls;
  o.pubkey = defaults.public_key_hex;
  o.server_id = defaults.server_id;
  o.ca_file = defaults.extra_ca_file;
  o.no_verify_hashes = !defaults.verify_hashes;
  o.default_grf = defaults.default_grf;
  o.atomic_grf = defaults.atomic_grf_writes;
  cmd->add_option("--game-dir", o.game_dir, "Game folder")->capture_default_str();
  cmd->add_option("--manifest-url", o.manifest_url, "Manifest URL")->capture_default_str();
  cmd->add_option("--fallback-url", o.fallback_urls, "Further manifest URLs, tried in order");
  cmd->add_option("--pubkey", o.pubkey, "Ed25519 public key of the manifest signer (64 hex digits)");
  cmd->add_option("--server-id", o.server_id, "Per-server folder name of the state")->capture_default_str();
  cmd->add_option("--ca-file", o.ca_file, "Extra CA certificates (PEM) to trust");
  cmd->add_flag("--no-verify-hashes", o.no_verify_hashes, "Trust recorded hashes instead of re-hashing files");
  cmd->add_option("--default-grf", o.default_grf, "Archive for GRF items that name none")->capture_default_str();
  cmd->add_flag("--atomic-grf", o.atomic_grf, "Rewrite GRF archives through a temporary file and a rename");
}

// The URLs given are the ones used (the channel plays no part); the state and
// the downloads go to the per-user folders of the server id. A record left
// in the data folder's former place is moved there first.
zu::UpdateInputs inputs_of(const ClientOptions& o, bool repair) {
  const auto data_base = zu::platform::local_app_data_base();
  const auto work_base = zu::platform::work_folder_base();
  // An empty base means no per-user folder could be found; check turns the error into exit status
  // 1.
  if (data_base.empty() || work_base.empty()) check(zu::Status(zu::Error("no per-user folder: HOME is not set")));
  const auto data_dir = zu::data_dir(data_base, o.server_id);
  // Records are moved before state_path is computed, so the run sees the state left in the former
  // folder.
  if (const auto former = zu::platform::former_data_base()) {
    check(zu::move_former_records(zu::data_dir(*former, o.server_id), data_dir));
  }
  zu::UpdateInputs inputs;
  inputs.game_dir = zu::platform::path_from_utf8(o.game_dir);
  inputs.state_file = zu::state_path(data_dir);
  // The primary URL comes first, then the fallbacks in the order given.
  inputs.manifest_urls.push_back(o.manifest_url);
  inputs.manifest_urls.insert(inputs.manifest_urls.end(), o.fallback_urls.begin(), o.fallback_urls.end());
  inputs.public_key_hex = o.pubkey;
  inputs.extra_ca_file = o.ca_file;
  inputs.default_grf = o.default_grf;
  // The flag is inverted back into the engine's sense.
  inputs.verify_hashes = !o.no_verify_hashes;
  inputs.repair = repair;
  inputs.work_dir = zu::work_dir(work_base, o.server_id);
  inputs.atomic_grf_writes = o.atomic_grf;
  return inputs;
}

}  // namespace

// The shipped configuration is read once and serves as defaults for both commands.
void add_client_commands(CLI::App& app) {
  const auto defaults = zu::shipped_engine_config();

  auto* check_cmd = app.add_subcommand("check", "List the files of a game folder that an update would deliver");
  auto check_opts = std::make_shared<ClientOptions>();
  add_client_options(check_cmd, *check_opts, defaults);
  check_cmd->callback([check_opts] {
    // A check of a large client hashes for minutes: Ctrl-C stops it.
    const auto& interrupted = zu::platform::install_interrupt_handler();
    auto inputs = inputs_of(*check_opts, false);
    // check_client polls this flag, so Ctrl-C turns into a cancelled error instead of killing the
    // process.
    inputs.cancelled = [&interrupted] { return interrupted.load(); };
    auto checked = zu::check_client(inputs);
    // A cancelled run exits with 130, the usual status for termination by SIGINT (128 + 2); any
    // other error goes through check and exits with 1.
    if (!checked.ok() && checked.error().cancelled()) {
      fmt::print(stderr, "error: {}\n", error_text(checked.error()));
      throw CommandExit{130};
    }
    const auto outcome = check(std::move(checked));
    // Prints each pending path, then a summary with the file count and total bytes.
    for (const auto& file : outcome.pending) fmt::print("{}\n", file.path);
    fmt::print("pending {} files ({} bytes)\n", outcome.pending_count, outcome.pending_bytes);
  });

  auto* update_cmd = app.add_subcommand("update", "Bring a game folder up to date (or repair it)");
  auto update_opts = std::make_shared<ClientOptions>();
  add_client_options(update_cmd, *update_opts, defaults);
  update_cmd->add_flag("--repair", update_opts->repair, "Ignore the recorded hashes and check every file");
  update_cmd->callback([update_opts] {
    const auto& interrupted = zu::platform::install_interrupt_handler();
    // Progress output depends on whether stdout is a terminal, and it is given the same interrupt
    // flag.
    TerminalProgress progress(stdout, zu::platform::standard_output_is_terminal(), interrupted);
    // --repair exists only on update; check always passes false.
    const auto status = zu::run_update(inputs_of(*update_opts, update_opts->repair), progress);
    if (!status.ok() && status.error().cancelled()) {
      fmt::print(stderr, "error: {}\n", error_text(status.error()));
      throw CommandExit{130};
    }
    // Throws CommandExit{1} for any error other than cancellation.
    check(status);
  });
}

}  // namespace zupatch
