// zupatch: keys, publishing, inspection, headless check and update, and a
// development HTTPS server, over the same engine as the launcher.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli.h"
#include "zu/build_config.h"
#include "zu/log.h"
#include "zu/platform/arguments.h"
#include "zu/platform/environment_variables.h"

int main(int argc, char** argv) {
  // Logs go to stderr: stdout carries command output (hashes, extracted bytes).
  zu::log::init(zu::log::Stream::err,
                {zu::platform::environment_text("SPDLOG_LEVEL"), zu::platform::environment_flag("NO_COLOR")});

  CLI::App app{"zupatch: publish and maintain game clients for the Cobalt Reach ZU launcher", "zupatch"};
  // A word starting with "/" is a path ("/srv/site", a key file "/k") on
  // every system, never a Windows-style option. Subcommands copy this
  // setting when they are added, so it comes first.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string(zu::launcher_version()));
  app.require_subcommand(1);
  zupatch::add_hash_command(app);
  zupatch::add_bundle_command(app);
  zupatch::add_grf_command(app);
  zupatch::add_manifest_command(app);
  zupatch::add_client_commands(app);
  zupatch::add_key_commands(app);
  zupatch::add_publish_command(app);
  zupatch::add_upload_command(app);
#ifdef ZUPATCH_WITH_SERVE
  zupatch::add_serve_command(app);
#endif

  // UTF-8 arguments on every system: paths are built from them as UTF-8.
  std::vector<std::string> arguments = zu::platform::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const auto& a : arguments) pointers.push_back(a.c_str());

  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const zupatch::CommandExit& e) {
    return e.code;
  } catch (const std::filesystem::filesystem_error& e) {
    // A path the system cannot hold or convert: an error, not a crash.
    fmt::print(stderr, "error: {}\n", e.what());
    return 1;
  }
  return 0;
}
