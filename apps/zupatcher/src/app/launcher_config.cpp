/*
 * Builds the launcher's configuration from the build-time values and derives what the engine's
 * check and update tasks read. shipped_launcher_config copies the constants, then places data_dir
 * and work_dir under the given bases, keyed by the engine's server_id. check_inputs and
 * update_inputs copy the fields a worker needs into their own structs. state_file names the state
 * file inside data_dir.
 */
#include "app/launcher_config.h"

#include "launcher_config_values.h"
#include "zu/platform/utf8_path.h"
#include "zu/state.h"

namespace zu::app {

LauncherConfig shipped_launcher_config(std::filesystem::path game_dir, const std::filesystem::path& app_data_base,
                                       const std::filesystem::path& work_base) {
  namespace v = launcher_values;
  LauncherConfig c;
  c.engine = shipped_engine_config();
  c.server_name = v::server_name;
  c.window_size = {v::window_width, v::window_height};
  c.client_exe = v::client_exe;
  // The build-time sequences are copied into owned vectors so the configuration can change them at
  // run time.
  c.client_args = {v::client_args.begin(), v::client_args.end()};
  c.close_on_launch = v::close_on_launch;
  c.register_url = v::register_url;
  c.tagline = v::tagline;
  c.default_news = {v::default_news.begin(), v::default_news.end()};
  c.news_url = v::news_url;
  c.status_host = v::status_host;
  c.status_url = v::status_url;
  c.header_ratio = v::header_ratio;
  c.status_port = v::status_port;
  c.news_enabled = v::news_enabled;
  c.game_dir = std::move(game_dir);
  // engine is assigned first because both folders are derived from its server_id.
  c.data_dir = data_dir(app_data_base, c.engine.server_id);
  c.work_dir = work_dir(work_base, c.engine.server_id);
  return c;
}

CheckInputs check_inputs(const LauncherConfig& config) {
  CheckInputs inputs;
  inputs.game_dir = config.game_dir;
  inputs.state_file = state_file(config);
  inputs.manifest_urls = manifest_urls(config.engine);
  inputs.public_key_hex = config.engine.public_key_hex;
  inputs.extra_ca_file = config.engine.extra_ca_file;
  inputs.default_grf = config.engine.default_grf;
  inputs.verify_hashes = config.engine.verify_hashes;
  return inputs;
}

UpdateInputs update_inputs(const LauncherConfig& config, bool repair) {
  UpdateInputs inputs;
  // The CheckInputs base is filled through check_inputs, so a check and an update always agree on
  // the shared fields.
  static_cast<CheckInputs&>(inputs) = check_inputs(config);
  inputs.repair = repair;
  inputs.work_dir = config.work_dir;
  inputs.atomic_grf_writes = config.engine.atomic_grf_writes;
  // The only program listed is the configured client executable inside the game folder.
  inputs.game_programs = {config.game_dir / platform::path_from_utf8(config.client_exe)};
  return inputs;
}

std::filesystem::path state_file(const LauncherConfig& config) { return state_path(config.data_dir); }

}  // namespace zu::app
