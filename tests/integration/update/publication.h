// A small signed publication served over loopback HTTPS, and a game folder
// with its own data and work folders, for end-to-end runs of the engine.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "support/test_manifest.h"
#include "zu/bundle.h"
#include "zu/manifest.h"
#include "zu/progress.h"
#include "zu/runner.h"

namespace zu::test {

struct PublishedFile {
  std::string path;
  std::string content;
  FileTarget target = FileTarget::filesystem;
  std::optional<std::string> target_grf;
  std::optional<std::string> bundle;  // delivered in this bundle, else raw
};

class Publication {
 public:
  Publication();

  // Adds a file to the manifest (and to its bundle or as a raw file).
  void add(PublishedFile file);
  // Builds the bundles and the signed manifest and serves them. `signed_bundles`
  // false writes bundles without signature.
  void publish(std::uint32_t version = 7, bool signed_bundles = true);

  // What the engine reads to check or update the game folder against this
  // publication: the shipped engine settings, this server's manifest, the
  // test key and authority, the fixture's own data and work folders.
  [[nodiscard]] UpdateInputs inputs(bool repair = false) const;
  [[nodiscard]] const std::filesystem::path& game() const { return game_.path(); }
  // The bases of the per-user folders (a program on POSIX finds them in
  // LOCALAPPDATA and XDG_CACHE_HOME).
  [[nodiscard]] const std::filesystem::path& app_data_base() const { return data_.path(); }
  [[nodiscard]] const std::filesystem::path& temp_base() const { return temp_.path(); }
  [[nodiscard]] std::filesystem::path state_file() const;

  HttpsServer server;
  Manifest manifest;
  std::vector<PublishedFile> files;
  // Extra entries put into a bundle without a manifest file (name -> entries).
  std::map<std::string, std::vector<BundleSource>> extra_entries;
  std::map<std::string, std::string> raw_overrides;  // raw name -> served bytes

 private:
  TempDir game_;
  TempDir data_;
  TempDir temp_;
};

// An archive entry's content as text, or the reader's error in angle brackets.
std::string entry_text(const std::filesystem::path& archive, std::string_view name);

// Records everything the runner reports.
struct RecordingSink : ProgressSink {
  std::vector<std::string> logs;
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> stages;
  std::vector<std::string> entries;
  int byte_calls = 0;
  // Answer false from this byte call on (counting from 1); 0 never cancels.
  int cancel_from_stage = 0;

  void log(std::string_view text) override { logs.emplace_back(text); }
  void stage(std::uint64_t index, std::uint64_t count, std::string_view label) override {
    stages.emplace_back(index, count, std::string(label));
  }
  void entry(std::uint64_t, std::uint64_t, std::optional<std::string_view> path) override {
    entries.emplace_back(path.value_or(""));
  }
  bool bytes(std::uint64_t, std::optional<std::uint64_t>) override {
    ++byte_calls;
    return cancel_from_stage == 0 || static_cast<int>(stages.size()) < cancel_from_stage;
  }
};

}  // namespace zu::test
