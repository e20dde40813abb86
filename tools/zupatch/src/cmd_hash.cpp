// zupatch hash FILE...: "<64 hex>  <file>" per file, as b3sum prints it.
#include <fmt/format.h>

#include "cli.h"
#include "zu/hash.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {

void add_hash_command(CLI::App& app) {
  auto* cmd = app.add_subcommand("hash", "Print the BLAKE3 hash of each file");
  auto files = std::make_shared<std::vector<std::string>>();
  cmd->add_option("files", *files, "Files to hash")->required();
  cmd->callback([files] {
    bool failed = false;
    // A file that cannot be hashed gets an error line on stderr and the loop goes on, so every
    // named file is tried. The exit status becomes 1 only after all of them, when any failed.
    for (const auto& name : *files) {
      auto digest = zu::hash_file(zu::platform::path_from_utf8(name));
      if (!digest.ok()) {
        fmt::print(stderr, "error: {}: {}\n", name, digest.error().render());
        failed = true;
        continue;
      }
      fmt::print("{}  {}\n", zu::to_hex(*digest), name);
    }
    if (failed) throw CommandExit{1};
  });
}

}  // namespace zupatch
