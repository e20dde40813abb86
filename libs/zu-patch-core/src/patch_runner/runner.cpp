#include "zu/runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "delivery_rules.h"
#include "grf_batch.h"
#include "grf_stage.h"
#include "space_check.h"
#include "zu/bundle.h"
#include "zu/check.h"
#include "zu/download.h"
#include "zu/http.h"
#include "zu/instance_lock.h"
#include "zu/manifest.h"
#include "zu/paths.h"
#include "zu/platform/file.h"
#include "zu/platform/utf8_path.h"
#include "zu/signature.h"
#include "zu/state.h"

namespace zu {
namespace {

// Reads straight into the byte buffer: a bundle is held once, not as text
// and then as a copy.
Result<Bytes> read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return Error(ec.message());
  std::uint64_t size = 0;
  if (auto size_ec = file.size(size)) return Error(size_ec.message());
  Bytes bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (auto read_ec = file.read_at(0, std::as_writable_bytes(std::span(bytes)), got)) return Error(read_ec.message());
  bytes.resize(got);
  return bytes;
}

// Where a download is kept in the work folder: its name from the manifest,
// which must be a safe relative path once its leading slashes are dropped.
Result<std::filesystem::path> work_path(const std::filesystem::path& work, std::string_view name) {
  ZU_TRY_ASSIGN(const std::string sanitized, sanitize_download_name(name));
  auto path = work / native_relative_path(sanitized);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Error(ec.message());
  return path;
}

class Runner {
 public:
  Runner(const UpdateInputs& inputs, ProgressSink& sink, HttpClient& client)
      : inputs_(inputs), sink_(sink), client_(client) {}

  Status run();

 private:
  Status deliver(const Manifest& manifest, const std::vector<PendingFile>& pending);
  Status deliver_bundle(const Manifest& manifest, const std::string& name, std::uint64_t index, std::uint64_t count);
  Status deliver_raw(const Manifest& manifest, const PendingFile& file, std::uint64_t index, std::uint64_t count);
  Status download(std::string_view url, const std::filesystem::path& local,
                  std::optional<std::uint64_t> expected_size = std::nullopt);
  Status deliver_all(const Manifest& manifest, const std::vector<PendingFile>& pending);
  Status apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name, ByteView content);
  Status apply_entry(const BundleEntry& entry);

  const UpdateInputs& inputs_;
  ProgressSink& sink_;
  HttpClient& client_;
  // Every GRF entry of the run, for one rewrite per archive at the end.
  std::optional<GrfStage> stage_;
  PublicKey key_{};
  PublishedFiles published_;
  // State keys of the files delivered with the manifest's digest.
  std::set<std::string> settled_;
};

Status Runner::run() {
  ZU_TRY_ASSIGN(const InstanceLock lock, acquire_instance_lock(inputs_.game_dir));
  sink_.log("Descargando manifiesto...");
  ZU_TRY_ASSIGN(const Manifest manifest, fetch_manifest(client_, inputs_.manifest_urls, inputs_.public_key_hex));
  sink_.log(fmt::format("Manifiesto v{} ({} archivos)", manifest.client_version, manifest.files.size()));
  const auto& state_file = inputs_.state_file;
  ZU_TRY_ASSIGN(LocalState state, load_state(state_file));
  ZU_TRY(refuse_rollback(manifest.client_version, state.last_client_version));
  const auto pending = plan_updates(inputs_, manifest.files, state);

  if (pending.empty()) {
    // Every file is as the manifest has it (verified, or recorded so). A run
    // stopped after writing the files but before recording them leaves the
    // state naming older hashes: record the manifest's, so the next start
    // does not deliver them all again.
    bool changed = state.last_client_version < manifest.client_version;
    for (const auto& file : manifest.files) {
      auto [it, inserted] = state.file_hashes.try_emplace(state_key(file.path), file.hash);
      if (inserted || it->second == file.hash) {
        changed = changed || inserted;
        continue;
      }
      it->second = file.hash;
      changed = true;
    }
    if (changed) {
      state.last_client_version = std::max(state.last_client_version, manifest.client_version);
      ZU_TRY(save_state(state, state_file));
    }
    sink_.log("Cliente actualizado.");
    return ok();
  }

  sink_.log(fmt::format("{} archivo(s) por actualizar", pending.size()));
  ZU_TRY(deliver(manifest, pending));

  for (const auto& file : manifest.files) state.file_hashes.insert_or_assign(state_key(file.path), file.hash);
  state.last_client_version = manifest.client_version;
  ZU_TRY(save_state(state, state_file));
  sink_.log("Parcheo completado.");
  return ok();
}

Status Runner::deliver(const Manifest& manifest, const std::vector<PendingFile>& pending) {
  ZU_TRY_ASSIGN(key_, parse_public_key(inputs_.public_key_hex));
  const auto& work = inputs_.work_dir;
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  if (ec) return Error(ec.message());
  published_ = index_published(manifest);
  // Nothing is downloaded when the volumes cannot take the update.
  ZU_TRY(check_disk_space(inputs_.game_dir, inputs_.default_grf, manifest, pending, work));

  stage_.emplace(inputs_.grf_writes(), work / "grf_stage.zupatch_tmp");
  // Whatever stopped the deliveries, the archives receive what came before
  // it, each in one rewrite: the same end state as applying bundle by bundle.
  Status delivered = deliver_all(manifest, pending);
  // A large archive takes a while: the player sees why the bar waits.
  if (!stage_->empty()) sink_.log("Escribiendo archivos GRF...");
  Status written = stage_->write_all();
  stage_.reset();
  ZU_TRY(delivered);
  ZU_TRY(written);
  // A bundle that lacks a pending file, a file with no bundle name, an empty
  // bundle: what was not delivered must not be recorded as installed.
  return require_settled(pending, settled_);
}

Status Runner::deliver_all(const Manifest& manifest, const std::vector<PendingFile>& pending) {
  std::vector<std::string> bundles;
  std::set<std::string> seen;
  std::uint64_t raw_count = 0;
  for (const auto& file : pending) {
    if (file.delivery == DeliveryKind::bundle && file.bundle && seen.insert(*file.bundle).second) {
      bundles.push_back(*file.bundle);
    }
    if (file.delivery == DeliveryKind::raw) ++raw_count;
  }
  const std::uint64_t count = std::max<std::uint64_t>(bundles.size() + raw_count, 1);
  std::uint64_t index = 0;
  for (const auto& name : bundles) ZU_TRY(deliver_bundle(manifest, name, ++index, count));
  for (const auto& file : pending) {
    if (file.delivery == DeliveryKind::raw) ZU_TRY(deliver_raw(manifest, file, ++index, count));
  }
  return ok();
}

Status Runner::download(std::string_view url, const std::filesystem::path& local,
                        std::optional<std::uint64_t> expected_size) {
  return download_file_resumable(
      client_, url, local,
      [this](std::uint64_t done, std::optional<std::uint64_t> total) { return sink_.bytes(done, total); },
      expected_size);
}

Status Runner::deliver_bundle(const Manifest& manifest, const std::string& name, std::uint64_t index,
                              std::uint64_t count) {
  const std::string url = join_url(manifest.base_url, name);
  sink_.stage(index, count, name);
  sink_.log(fmt::format("GET {}", url));
  ZU_TRY_ASSIGN(const auto local, work_path(inputs_.work_dir, name));
  ZU_TRY(download(url, local));
  auto bytes = read_whole_file(local);
  if (!bytes.ok()) return std::move(bytes).error().context(fmt::format("read {}", platform::path_to_utf8(local)));
  // The table is held to the manifest before a byte of content is decoded,
  // and an unsigned blob may not decode past what its vouched entries hold.
  BundleReadOptions options;
  options.key = key_;
  options.vet_table = [&](std::span<const BundleTableEntry> table, bool signature_checked) {
    return vet_bundle_table(inputs_.game_dir, inputs_.default_grf, published_, name, table, signature_checked);
  };
  options.cap_unsigned_blob = true;
  const std::uint64_t size = bytes->size();
  options.keep_going = [this, size] { return sink_.bytes(size, size); };
  auto read = read_bundle(*bytes, options);
  if (!read.ok()) return read.error().cancelled() ? download_cancelled() : std::move(read).error();
  const Bundle bundle = std::move(read).value();

  const auto entries = bundle.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    sink_.entry(i + 1, entries.size(), entries[i].path);
    ZU_TRY(apply_entry(entries[i]));
  }
  return ok();  // the stage holds copies: the views into this bundle end here
}

// A listed entry goes where the manifest says (its vetting checked that the
// bundle agrees) and settles that file; an unlisted one, from a signed
// bundle, goes where the bundle says.
Status Runner::apply_entry(const BundleEntry& entry) {
  const auto listed = published_.find(state_key(entry.path));
  if (listed == published_.end()) {
    const auto target = entry.kind == BundleEntryKind::loose_file ? ItemTarget::loose_file : ItemTarget::grf_entry;
    std::optional<std::string> grf_name;
    if (entry.grf_name) grf_name = std::string(*entry.grf_name);
    return apply(entry.path, target, grf_name, entry.content);
  }
  const ManifestFile& file = *listed->second;
  const auto target = file.target == FileTarget::grf ? ItemTarget::grf_entry : ItemTarget::loose_file;
  ZU_TRY(apply(entry.path, target, file.target_grf, entry.content));
  settled_.insert(listed->first);
  return ok();
}

Status Runner::deliver_raw(const Manifest& manifest, const PendingFile& file, std::uint64_t index,
                           std::uint64_t count) {
  if (!file.raw) return Error("missing raw");
  const std::string url = join_url(manifest.base_url, *file.raw);
  sink_.stage(index, count, *file.raw);
  ZU_TRY_ASSIGN(const auto local, work_path(inputs_.work_dir, *file.raw));
  ZU_TRY(download(url, local, file.size));
  ZU_TRY_ASSIGN(Bytes content, read_whole_file(local));
  // Downloaded content is never written unchecked, whatever verify_hashes says.
  ZU_TRY(verify_hash(content, file.hash));
  const auto target = file.target == FileTarget::grf ? ItemTarget::grf_entry : ItemTarget::loose_file;
  ZU_TRY(apply(file.path, target, file.target_grf, content));
  settled_.insert(state_key(file.path));
  return ok();
}

// A loose file is installed at once; a GRF entry waits in the stage (no
// archive holds a loose file, so the order between the two kinds is free).
Status Runner::apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name,
                     ByteView content) {
  if (target == ItemTarget::loose_file) return apply_item(inputs_, path, target, grf_name, content);
  ZU_TRY_ASSIGN(const auto archive, grf_archive_path(inputs_.game_dir, inputs_.default_grf, grf_name));
  return stage_->add(archive, grf_entry_name(path), content);
}

}  // namespace

std::filesystem::path loose_temp_path(const std::filesystem::path& file) {
  auto temp = file;
  temp.replace_extension("zupatch_tmp");
  return temp;
}

Status apply_item(const UpdateInputs& inputs, std::string_view path, ItemTarget target,
                  const std::optional<std::string>& grf_name, ByteView content) {
  if (target == ItemTarget::grf_entry) {
    GrfBatch batch(inputs.grf_writes());
    ZU_TRY_ASSIGN(const auto archive, grf_archive_path(inputs.game_dir, inputs.default_grf, grf_name));
    ZU_TRY(batch.add(archive, grf_entry_name(path), content));
    return batch.flush();
  }
  ZU_TRY_ASSIGN(const auto file, resolve_in_game_dir(inputs.game_dir, path));
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error(ec.message());
  const auto temp = loose_temp_path(file);
  {
    auto out = platform::File::open(temp, platform::OpenMode::write_truncate, ec);
    if (ec) return Error(ec.message());
    if (auto write_ec = out.write_all(std::as_bytes(content))) return Error(write_ec.message());
    // On stable storage before the rename installs it: the state recorded
    // after the run must never name content that a power cut could lose.
    if (auto flush_ec = out.flush()) return Error(flush_ec.message());
    if (auto close_ec = out.close()) return Error(close_ec.message());
  }
  if (auto rename_ec = platform::replace_file(temp, file)) return Error(rename_ec.message()).context("commit file");
  return ok();
}

Status run_update(const UpdateInputs& inputs, ProgressSink& sink) {
  auto options = http_client_options(inputs.extra_ca_file);
  options.cancelled = [&sink] { return sink.cancel_requested(); };
  ZU_TRY_ASSIGN(auto client, build_http_client(options));
  Runner runner(inputs, sink, client);
  return runner.run();
}

}  // namespace zu
