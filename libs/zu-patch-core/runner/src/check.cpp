#include "zu/check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "content_checks.h"
#include "delivery_rules.h"
#include "zu/grf.h"
#include "zu/hash.h"
#include "zu/http.h"
#include "zu/paths.h"
#include "zu/platform/file_system.h"

namespace zu {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Archives opened during one plan, each at most once (a failed open is
// remembered too). Each archive name is resolved once as well: a client has
// tens of thousands of items in a few archives.
class ArchiveCache {
 public:
  ArchiveCache(const std::filesystem::path& game_dir, std::string_view default_grf)
      : game_dir_(game_dir), default_grf_(default_grf) {}

  // The archive a GRF item reads from, or null when its name does not
  // resolve or the archive cannot be opened.
  const GrfArchive* get(const std::optional<std::string>& name, std::optional<FileStamp>* stamp = nullptr) {
    const std::string key = name.value_or("");  // absent and empty both mean the default archive
    auto resolved = paths_.find(key);
    if (resolved == paths_.end()) {
      auto path = grf_archive_path(game_dir_, default_grf_, name);
      resolved = paths_.emplace(key, path.ok() ? std::optional(std::move(path).value()) : std::nullopt).first;
    }
    if (!resolved->second) return nullptr;
    const auto& path = *resolved->second;
    auto it = archives_.find(path);
    if (it == archives_.end()) {
      // Stamped before it is read: a write after this changes the stamp.
      auto before = stamp_of(path);
      it = archives_.emplace(path, Opened{open_archive(path), before}).first;
    }
    if (stamp != nullptr) *stamp = it->second.stamp;
    return it->second.archive.ok() ? &it->second.archive.value() : nullptr;
  }

 private:
  struct Opened {
    Result<GrfArchive> archive;
    std::optional<FileStamp> stamp;
  };
  const std::filesystem::path& game_dir_;
  std::string_view default_grf_;
  std::map<std::string, std::optional<std::filesystem::path>> paths_;
  std::map<std::filesystem::path, Opened> archives_;
};

// A loose file's place in the game folder, or nothing when it cannot be
// resolved. The plan resolves each file once for both of its checks.
using LoosePath = std::optional<std::filesystem::path>;

LoosePath resolve_loose(const std::filesystem::path& game_dir, const ManifestFile& file) {
  auto path = resolve_in_game_dir(game_dir, file.path);
  if (!path.ok()) return std::nullopt;
  return std::move(path).value();
}

bool has_manifest_size(const LoosePath& loose, const ManifestFile& file) {
  if (!loose) return false;
  std::error_code ec;
  const auto size = platform::file_system::file_size(*loose, ec);
  return !ec && size == file.size;
}

}  // namespace

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) { return platform::file_stamp(path); }

std::string state_key(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

std::string grf_entry_name(std::string_view path) {
  std::string name(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

Result<std::filesystem::path> grf_archive_path(const std::filesystem::path& game_dir, std::string_view default_grf,
                                               const std::optional<std::string>& name) {
  const std::string_view archive = (name && !name->empty()) ? std::string_view(*name) : default_grf;
  return resolve_in_game_dir(game_dir, archive);
}

bool quick_check(const std::filesystem::path& game_dir, const ManifestFile& file) {
  if (file.target == FileTarget::grf) return true;
  return has_manifest_size(resolve_loose(game_dir, file), file);
}

Result<std::vector<PendingFile>> plan_updates(const CheckInputs& inputs, std::span<const ManifestFile> files,
                                              const LocalState& state, IntactStamps* intact) {
  const bool deep = inputs.repair || inputs.verify_hashes;
  static const std::map<std::string, std::string> none;
  const auto& recorded = inputs.repair ? none : state.file_hashes;
  ArchiveCache archives(inputs.game_dir, inputs.default_grf);
  // The cheap rules are decided here in order; the files that need their
  // content hashed are collected and hashed on every core afterwards.
  std::vector<char> is_pending(files.size(), 0);
  std::vector<ContentCheck> checks;
  std::vector<std::optional<FileStamp>> check_stamps;  // when `intact` is asked for
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    const auto it = recorded.find(state_key(file.path));
    const bool recorded_same = it != recorded.end() && equals_ignoring_ascii_case(it->second, file.hash);
    // quick_check(), keeping the resolved path for the content check.
    const LoosePath loose = file.target == FileTarget::grf ? std::nullopt : resolve_loose(inputs.game_dir, file);
    const bool quick = file.target == FileTarget::grf || has_manifest_size(loose, file);
    if (!quick) {
      is_pending[i] = 1;
    } else if (recorded_same && !deep) {
      is_pending[i] = 0;
    } else if (!recorded_same && !deep) {
      is_pending[i] = 1;
    } else {
      std::optional<FileStamp> stamp;
      const GrfArchive* archive = file.target == FileTarget::grf ? archives.get(file.target_grf, &stamp) : nullptr;
      // A loose file is stamped before it is hashed, as an archive is.
      if (intact != nullptr && loose) stamp = stamp_of(*loose);
      checks.push_back({i, loose, archive});
      check_stamps.push_back(stamp);
    }
  }
  ZU_TRY_ASSIGN(const auto match, contents_match(files, checks, inputs.cancelled));
  for (std::size_t c = 0; c < checks.size(); ++c) is_pending[checks[c].file] = match[c] != 0 ? 0 : 1;
  if (intact != nullptr) {
    intact->assign(files.size(), std::nullopt);
    for (std::size_t c = 0; c < checks.size(); ++c) {
      if (match[c] != 0) (*intact)[checks[c].file] = check_stamps[c];
    }
  }
  std::vector<PendingFile> pending;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (is_pending[i] != 0) pending.push_back(files[i]);
  }
  return pending;
}

Result<std::vector<PendingFile>> plan_updates_since(const CheckInputs& inputs, std::span<const ManifestFile> files,
                                                    const LocalState& state, const CheckOutcome& prior) {
  std::set<std::string> was_pending;
  for (const auto& file : prior.pending) was_pending.insert(state_key(file.path));
  // The stamp each archive has now, by archive name (absent and empty alike).
  std::map<std::string, std::optional<FileStamp>> archive_stamps;
  const auto stamp_now = [&](const ManifestFile& file) -> std::optional<FileStamp> {
    if (file.target != FileTarget::grf) {
      const LoosePath loose = resolve_loose(inputs.game_dir, file);
      return loose ? stamp_of(*loose) : std::nullopt;
    }
    const std::string key = file.target_grf.value_or("");
    auto it = archive_stamps.find(key);
    if (it == archive_stamps.end()) {
      auto path = grf_archive_path(inputs.game_dir, inputs.default_grf, file.target_grf);
      it = archive_stamps.emplace(key, path.ok() ? stamp_of(*path) : std::nullopt).first;
    }
    return it->second;
  };

  enum class Known : std::uint8_t { pending, intact, unknown };
  std::vector<Known> known(files.size(), Known::unknown);
  std::vector<ManifestFile> again;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& file = files[i];
    if (was_pending.contains(state_key(file.path))) {
      known[i] = Known::pending;
    } else if (i < prior.intact.size() && prior.intact[i] && stamp_now(file) == prior.intact[i]) {
      known[i] = Known::intact;
    } else {
      again.push_back(file);
    }
  }
  ZU_TRY_ASSIGN(const auto replanned, plan_updates(inputs, again, state));
  std::set<std::string> pending_again;
  for (const auto& file : replanned) pending_again.insert(state_key(file.path));
  std::vector<PendingFile> pending;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool is_pending =
        known[i] == Known::pending || (known[i] == Known::unknown && pending_again.contains(state_key(files[i].path)));
    if (is_pending) pending.push_back(files[i]);
  }
  return pending;
}

Result<CheckOutcome> check_client(const CheckInputs& inputs) {
  HttpClientOptions options = http_client_options(inputs.extra_ca_file);
  options.cancelled = inputs.cancelled;
  ZU_TRY_ASSIGN(auto client, build_http_client(options));
  ZU_TRY_ASSIGN(Manifest manifest, fetch_manifest(client, inputs.manifest_urls, inputs.public_key_hex));
  ZU_TRY_ASSIGN(const LocalState state, load_state(inputs.state_file));
  ZU_TRY(refuse_rollback(manifest.client_version, state.last_client_version));
  CheckOutcome outcome;
  ZU_TRY_ASSIGN(outcome.pending, plan_updates(inputs, manifest.files, state, &outcome.intact));
  outcome.pending_count = outcome.pending.size();
  for (const auto& file : outcome.pending) outcome.pending_bytes += file.size;
  outcome.installed_version = state.last_client_version;
  outcome.manifest = std::move(manifest);
  return outcome;
}

}  // namespace zu
