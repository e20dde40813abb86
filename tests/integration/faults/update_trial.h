// The game folder that the fault trials update from the old release to the
// new one with the real `zupatch update`, and what they compare it with:
// the archive (every published entry old or new), the loose files and the
// state (equal to the publication after a finishing update).
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client_release.h"
#include "publication.h"
#include "tool_process.h"
#include "zu/check.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/instance_lock.h"
#include "zu/paths.h"
#include "zu/state.h"

namespace zu::test {

inline constexpr std::uint64_t archive_bytes = std::uint64_t{64} << 20;
inline const std::string server_id = "cobalt-reach-zu";

// A number from the environment (a seed, a count), or `fallback`.
inline std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::stoull(text) : fallback;
}

namespace fs = std::filesystem;

// Everything of a game folder that an update touches, and what the trials
// compare it with.
class UpdateTrial : public ::testing::Test {
 protected:
  // `archive_size`: what the new release's archive entries add up to.
  explicit UpdateTrial(std::uint64_t archive_size = archive_bytes) : archive_size_(archive_size) {}

  void SetUp() override {
    ASSERT_TRUE(fs::exists(tool_)) << tool_;
    releases_ = make_client_releases(archive_size_);
    for (const auto& f : releases_.old_files) {
      old_digests_.emplace(grf_entry_name(f.path), blake3(as_bytes(f.content)));
      old_contents_.emplace(f.path, f.content);
    }
  }

  std::vector<std::string> client_args(const std::string& command, bool repair = false) const {
    std::vector<std::string> args = {tool_.string(),   command,
                                     "--game-dir",     pub_.game().string(),
                                     "--manifest-url", pub_.server.url("/manifest.json"),
                                     "--pubkey",       to_hex(test_key()),
                                     "--ca-file",      pub_.server.ca_file().string(),
                                     "--server-id",    server_id};
    if (repair) args.emplace_back("--repair");
    if (atomic_ && command == "update") args.emplace_back("--atomic-grf");
    return args;
  }

  // Publishes the old release, installs it into the empty game folder, keeps
  // a copy of the folder and the state, then publishes the new release.
  void install_old_release() {
    pub_.files = releases_.old_files;
    pub_.publish(old_version);
    const auto installed = run_tool(client_args("update"));
    ASSERT_TRUE(installed.succeeded()) << installed.output();
    fs::copy(pub_.game(), snapshot_ / "game", fs::copy_options::recursive);
    fs::copy_file(pub_.state_file(), snapshot_ / "state.json");
    pub_.files = releases_.new_files;
    pub_.publish(new_version);
  }

  void reset_to_old_release() const {
    for (const auto& child : fs::directory_iterator(pub_.game())) fs::remove_all(child.path());
    fs::copy(snapshot_ / "game", pub_.game(), fs::copy_options::recursive);
    fs::copy_file(snapshot_ / "state.json", pub_.state_file(), fs::copy_options::overwrite_existing);
  }

  [[nodiscard]] fs::path archive() const { return pub_.game() / trial_archive; }
  // The archive and the temporary file that an atomic or scratch rewrite uses.
  [[nodiscard]] std::vector<fs::path> archive_files() const { return {archive(), atomic_temp_path(archive())}; }

  // How the archive's published entries compare with the new release: equal
  // ("ok"), the old release's ("stale"), neither ("broken") or absent.
  [[nodiscard]] std::string describe_archive() const {
    auto opened = open_archive(archive());
    if (!opened.ok()) return "unreadable (" + opened.error().render() + ")";
    std::map<std::string, int> count = {{"ok", 0}, {"stale", 0}, {"broken", 0}, {"missing", 0}};
    for (const auto& f : pub_.files) {
      if (f.target == FileTarget::grf) ++count[entry_kind(*opened, f)];
    }
    return fmt::format("{} ok {} stale {} broken {} missing", count["ok"], count["stale"], count["broken"],
                       count["missing"]);
  }

  [[nodiscard]] std::string entry_kind(const GrfArchive& opened, const PublishedFile& f) const {
    const std::string name = grf_entry_name(f.path);
    if (find_entry(opened, name) == nullptr) return "missing";
    const auto content = read_entry(opened, name);
    if (!content.ok()) return "broken";
    if (*content == Bytes(f.content.begin(), f.content.end())) return "ok";
    const auto old = old_digests_.find(name);
    return old != old_digests_.end() && blake3(*content) == old->second ? "stale" : "broken";
  }

  // Loose files that hold neither their old nor their new content, or that
  // the old release had and are gone.
  [[nodiscard]] std::vector<std::string> loose_faults() const {
    std::vector<std::string> found;
    for (const auto& f : pub_.files) {
      if (f.target != FileTarget::filesystem) continue;
      const fs::path file = pub_.game() / native_relative_path(f.path);
      const auto old = old_contents_.find(f.path);
      if (!fs::is_regular_file(file)) {
        if (old != old_contents_.end()) found.push_back("file " + f.path + " of the old release lost");
        continue;
      }
      const std::string content = read_file(file);
      if (content != f.content && (old == old_contents_.end() || content != old->second)) {
        found.push_back("file " + f.path + " neither old nor new");
      }
    }
    return found;
  }

  // What a kill may not leave in the archive: an archive that no longer
  // opens, an entry that neither the old nor the new release holds, an
  // entry of the old release gone.
  [[nodiscard]] std::vector<std::string> archive_faults() const {
    auto opened = open_archive(archive());
    if (!opened.ok()) return {"archive unreadable: " + opened.error().render()};
    std::vector<std::string> found;
    for (const auto& f : pub_.files) {
      if (f.target != FileTarget::grf) continue;
      const std::string kind = entry_kind(*opened, f);
      if (kind == "broken") found.push_back("entry " + f.path + " neither old nor new");
      if (kind == "missing" && old_digests_.contains(grf_entry_name(f.path))) {
        found.push_back("entry " + f.path + " of the old release lost");
      }
    }
    return found;
  }

  // What is wrong with a published file in the game folder, if anything.
  [[nodiscard]] std::optional<std::string> file_difference(const std::optional<GrfArchive>& opened,
                                                           const PublishedFile& f) const {
    if (f.target == FileTarget::grf) {
      if (!opened) return std::nullopt;  // reported once for the archive
      const auto content = read_entry(*opened, grf_entry_name(f.path));
      if (!content.ok()) return "entry " + f.path + ": " + content.error().render();
      if (*content != Bytes(f.content.begin(), f.content.end())) return "entry " + f.path + " differs";
      return std::nullopt;
    }
    const fs::path file = pub_.game() / native_relative_path(f.path);
    if (!fs::is_regular_file(file)) return "file " + f.path + " missing";
    if (read_file(file) != f.content) return "file " + f.path + " differs";
    return std::nullopt;
  }

  // Every difference between the game folder, the state and the publication.
  [[nodiscard]] std::vector<std::string> differences() const {
    std::vector<std::string> found;
    std::optional<GrfArchive> opened;
    if (auto read = open_archive(archive()); read.ok())
      opened = std::move(read).value();
    else
      found.push_back("archive: " + read.error().render());
    std::size_t entries = 0;
    std::map<std::string, std::string> expected_hashes;
    for (const auto& f : pub_.files) {
      expected_hashes.emplace(state_key(f.path), "blake3:" + hash_hex(as_bytes(f.content)));
      if (f.target == FileTarget::grf) ++entries;
      if (auto difference = file_difference(opened, f)) found.push_back(*difference);
    }
    if (opened && opened->entries.size() != entries) {
      found.push_back(fmt::format("archive holds {} entries, {} published", opened->entries.size(), entries));
    }
    auto state = load_state(pub_.state_file());
    if (!state.ok()) {
      found.push_back("state: " + state.error().render());
    } else {
      if (state->last_client_version != new_version) {
        found.push_back(fmt::format("state version {}", state->last_client_version));
      }
      if (state->file_hashes != expected_hashes) found.push_back("state hashes differ from the manifest");
    }
    if (fs::exists(pub_.game() / lock_file_name)) found.push_back("lock file left");
    return found;
  }

  // Files in the game folder that the publication does not hold.
  [[nodiscard]] std::string leftovers() const {
    std::set<std::string> published = {trial_archive};
    for (const auto& f : pub_.files) {
      if (f.target == FileTarget::filesystem) published.insert(native_relative_path(f.path).generic_string());
    }
    std::string names;
    for (const auto& e : fs::recursive_directory_iterator(pub_.game())) {
      const auto relative = fs::relative(e.path(), pub_.game()).generic_string();
      if (e.is_regular_file() && !published.contains(relative)) names += (names.empty() ? "" : ",") + relative;
    }
    return names.empty() ? "-" : names;
  }

  std::uint64_t archive_size_;
  ClientReleases releases_;
  std::map<std::string, Digest> old_digests_;        // by entry name
  std::map<std::string, std::string> old_contents_;  // by manifest path
  Publication pub_;
  // The tool finds its per-user folders through its environment: the
  // publication's.
  ScopedEnv tool_data_{"LOCALAPPDATA", pub_.app_data_base().string()};
  ScopedEnv tool_work_{"XDG_CACHE_HOME", pub_.temp_base().string()};
  TempDir snapshot_;
  fs::path tool_ = ZU_ZUPATCH_BIN;
  bool atomic_ = env_number("ZU_FAULT_ATOMIC", 0) != 0;
};

}  // namespace zu::test
