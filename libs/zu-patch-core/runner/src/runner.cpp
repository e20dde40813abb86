#include "zu/runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "delivery_rules.h"
#include "fetch_ahead.h"
#include "grf_stage.h"
#include "space_check.h"
#include "zu/bundle.h"
#include "zu/check.h"
#include "zu/download.h"
#include "zu/file_in_use.h"
#include "zu/http.h"
#include "zu/instance_lock.h"
#include "zu/manifest.h"
#include "zu/paths.h"
#include "zu/platform/file.h"
#include "zu/platform/file_holders.h"
#include "zu/platform/file_system.h"
#include "zu/platform/page_buffer.h"
#include "zu/platform/unique_file.h"
#include "zu/platform/utf8_path.h"
#include "zu/signature.h"
#include "zu/state.h"
#include "zu/target_names.h"

namespace zu {
namespace {

// A downloaded file read whole into pages taken from the system for it:
// nothing clears them before the read fills them, and a bundle is held
// once, not as text and then as a copy.
struct WholeFile {
  platform::PageBuffer pages;
  std::size_t size = 0;
  [[nodiscard]] ByteView bytes() const { return {pages.data(), size}; }
};

Result<WholeFile> read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return Error(ec.message());
  std::uint64_t size = 0;
  if (auto size_ec = file.size(size)) return Error(size_ec.message());
  if (size > SIZE_MAX) return Error(std::make_error_code(std::errc::not_enough_memory).message());
  WholeFile whole;
  if (auto reserve_ec = whole.pages.reserve(static_cast<std::size_t>(size))) return Error(reserve_ec.message());
  const std::span<std::uint8_t> room(whole.pages.data(), static_cast<std::size_t>(size));
  if (auto read_ec = file.read_at(0, std::as_writable_bytes(room), whole.size)) return Error(read_ec.message());
  return whole;
}

// Where a download is kept in the work folder: its name from the manifest,
// which must be a safe relative path once its leading slashes are dropped.
Result<std::filesystem::path> work_path(const std::filesystem::path& work, std::string_view name) {
  ZU_TRY_ASSIGN(const std::string sanitized, sanitize_download_name(name));
  auto path = work / native_relative_path(sanitized);
  std::error_code ec;
  platform::file_system::create_directories(path.parent_path(), ec);
  if (ec) return Error(ec.message());
  return path;
}

// One download of the plan and what it feeds: a bundle, and the raw files
// published under its name. Raw files are named by their content, so several
// files of one content share one download (one transfer, one file in the
// work folder, never two transfers writing it at once).
struct Delivery {
  std::string label;
  bool bundle = false;
  std::vector<const PendingFile*> raws;
  std::string url;
  Result<std::filesystem::path> local = Error("");
};

// The plan's downloads: the bundles in order of first use, then the raw
// files, each name once.
std::vector<Delivery> plan_deliveries(const std::string& base_url, const std::vector<PendingFile>& pending) {
  std::vector<Delivery> plan;
  std::map<std::string, std::size_t> by_name;
  const auto delivery_of = [&](const std::string& name) -> Delivery& {
    const auto [it, fresh] = by_name.emplace(download_key(name), plan.size());
    if (fresh) plan.push_back({name, false, {}, join_url(base_url, name), Error("")});
    return plan[it->second];
  };
  for (const auto& file : pending) {
    if (file.delivery == DeliveryKind::bundle && file.bundle) delivery_of(*file.bundle).bundle = true;
  }
  for (const auto& file : pending) {
    if (file.delivery != DeliveryKind::raw) continue;
    if (!file.raw) {
      plan.push_back({"", false, {&file}, {}, Error("missing raw")});
      continue;
    }
    delivery_of(*file.raw).raws.push_back(&file);
  }
  return plan;
}

// The most a download may hold: a bundle is limited by the download's own
// cap, a raw download by the largest file it feeds.
std::optional<std::uint64_t> expected_size(const Delivery& d) {
  if (d.bundle) return std::nullopt;
  std::uint64_t size = 0;
  for (const PendingFile* raw : d.raws) size = std::max(size, raw->size);
  return size;
}

// Deletes a finished download and the folders its name made below the work
// folder that it leaves empty. Failures are ignored: a file left behind is
// only space, deleted by a later run.
void remove_download(const std::filesystem::path& work, const std::filesystem::path& local) {
  std::error_code ignored;
  platform::file_system::remove(local, ignored);
  for (auto folder = local.parent_path(); folder != work && folder.has_relative_path(); folder = folder.parent_path()) {
    if (!platform::file_system::remove(folder, ignored)) break;  // not empty (or not there)
  }
}

// After a run that delivered everything, the partial downloads still in the
// work folder belong to older publications (a later run would discard them
// when it asks for another name, or never ask again): deleted.
void remove_stale_partials(const std::filesystem::path& work) {
  const auto temp = std::filesystem::path(std::string(download_temp_suffix));
  const auto record = download_record_path("x").extension();
  std::vector<std::filesystem::path> stale;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    const auto extension = it->path().extension();
    if ((extension == temp || extension == record) && it->is_regular_file(ec)) stale.push_back(it->path());
  }
  for (const auto& path : stale) remove_download(work, path);
}

class Runner {
 public:
  Runner(const UpdateInputs& inputs, ProgressSink& sink, HttpClient& client, std::size_t max_transfers)
      : inputs_(inputs), sink_(sink), client_(client), max_transfers_(max_transfers) {}

  Status run();

 private:
  Status deliver(const Manifest& manifest, const std::vector<PendingFile>& pending);
  Status deliver_bundle(const std::string& name, const std::filesystem::path& local,
                        const std::function<bool()>& keep_going);
  void log_skipped(std::string_view bundle_name, std::string_view path, EntryFate fate);
  Status deliver_raw(const PendingFile& file, const std::filesystem::path& local);
  Status deliver_all(const Manifest& manifest, const std::vector<PendingFile>& pending);
  Status apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name, ByteView content);
  Status apply_entry(const BundleEntry& entry, const ManifestFile& file);

  const UpdateInputs& inputs_;
  ProgressSink& sink_;
  HttpClient& client_;
  std::size_t max_transfers_;
  // Every GRF entry of the run, for one rewrite per archive at the end.
  std::optional<GrfStage> stage_;
  PublicKey key_{};
  PublishedFiles published_;
  // The target_key of each file delivered with the manifest's digest.
  std::set<std::string> settled_;
  // Where each GRF name of the run resolved in the game folder: worked out
  // once per name, not once per entry (each resolution walks the file system).
  std::map<std::string, std::filesystem::path> archive_paths_;
};

Status Runner::run() {
  ZU_TRY_ASSIGN(const InstanceLock lock, acquire_instance_lock(inputs_.game_dir));
  for (const auto& program : inputs_.game_programs) {
    const auto running = platform::processes_running(program);
    if (!running.empty()) {
      return Error(game_running_message(platform::path_to_utf8(program.filename()), running), ErrorKind::in_use);
    }
  }
  sink_.log("Descargando manifiesto...");
  ZU_TRY_ASSIGN(const Manifest manifest, fetch_manifest(client_, inputs_.manifest_urls, inputs_.public_key_hex));
  sink_.log(fmt::format("Manifiesto v{} ({} archivos)", manifest.client_version, manifest.files.size()));
  const auto& state_file = inputs_.state_file;
  ZU_TRY_ASSIGN(LocalState state, load_state(state_file));
  ZU_TRY(refuse_rollback(manifest.client_version, state.last_client_version));
  // The plan may hash the whole client: the player's cancel stops it.
  CheckInputs plan_inputs = inputs_;
  plan_inputs.cancelled = [this] { return sink_.cancel_requested() || (inputs_.cancelled && inputs_.cancelled()); };
  // The check just made from this manifest has hashed the client: only what
  // changed on the disk since is looked at again.
  const auto& prior = inputs_.prior_check;
  const bool from_prior = prior && !inputs_.repair && inputs_.verify_hashes && prior->manifest == manifest;
  ZU_TRY_ASSIGN(const auto pending, from_prior ? plan_updates_since(plan_inputs, manifest.files, state, *prior)
                                               : plan_updates(plan_inputs, manifest.files, state));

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
  ZU_TRY(prepare_work_dir(work));
  // One run at a time in the server's work folder: another game folder's run
  // is waited for (its partial downloads stay for this one to resume).
  bool told = false;
  auto work_lock = acquire_work_folder_lock(work, [&](std::uint32_t) {
    if (!std::exchange(told, true)) sink_.log("Esperando a otra actualización del mismo servidor...");
    return !sink_.cancel_requested();
  });
  if (!work_lock.ok()) return sink_.cancel_requested() ? download_cancelled() : std::move(work_lock).error();
  published_ = index_published(manifest, inputs_.default_grf);
  // Nothing is downloaded when the volumes cannot take the update.
  ZU_TRY(check_disk_space(inputs_.game_dir, inputs_.default_grf, manifest, pending, work, inputs_.atomic_grf_writes));

  stage_.emplace(inputs_.grf_writes(), work);
  // Whatever stopped the deliveries, the archives receive what came before
  // it, each in one rewrite: the same end state as applying bundle by bundle.
  Status delivered = deliver_all(manifest, pending);
  // A large archive takes a while: the player sees why the bar waits.
  if (!stage_->empty()) sink_.log("Escribiendo archivos GRF...");
  Status written = stage_->write_all([this] { return sink_.cancel_requested(); });
  stage_.reset();
  ZU_TRY(delivered);
  ZU_TRY(written);
  // A bundle that lacks a pending file, a file with no bundle name, an empty
  // bundle: what was not delivered must not be recorded as installed.
  ZU_TRY(require_settled(pending, settled_, inputs_.default_grf));
  // Nothing of an older publication is resumed after a complete run.
  remove_stale_partials(work);
  return ok();
}

Status Runner::deliver_all(const Manifest& manifest, const std::vector<PendingFile>& pending) {
  std::vector<Delivery> plan = plan_deliveries(manifest.base_url, pending);
  // The downloads run ahead only up to the first delivery that cannot be
  // made: everything before it is applied, as when one file followed another.
  std::vector<FetchItem> fetch;
  for (auto& d : plan) {
    if (d.url.empty()) break;  // a raw file without a name
    d.local = work_path(inputs_.work_dir, d.label);
    if (!d.local.ok()) break;
    fetch.push_back({d.url, *d.local, expected_size(d)});
  }
  // A finished download is of no use once its delivery was taken up, applied
  // or refused (a later run downloads it again; only a partial file is
  // resumed): none is left in the work folder, however the run ends.
  struct RemoveDownloads {
    const std::filesystem::path& work;
    const std::vector<Delivery>& plan;
    ~RemoveDownloads() {
      for (const auto& d : plan) {
        if (d.local.ok()) remove_download(work, *d.local);
      }
    }
  } remove_downloads{inputs_.work_dir, plan};

  // The transfers also ask the player's cancel themselves: it stops them
  // while this thread is busy applying a large delivery.
  const auto make_client = [this](std::shared_ptr<TransferPool> pool, std::function<bool()> stopped) {
    auto options = http_client_options(inputs_.extra_ca_file);
    options.cancelled = [this, stopped = std::move(stopped)] { return stopped() || sink_.cancel_requested(); };
    options.pool = std::move(pool);
    return build_http_client(options);
  };
  FetchAhead fetcher(std::move(fetch), max_transfers_, make_client);
  const auto report = [this](const FetchProgress& p) { return sink_.bytes(p.done, p.total); };
  const auto keep_going = [&] { return report(fetcher.progress()); };
  const std::uint64_t count = std::max<std::uint64_t>(plan.size(), 1);
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const Delivery& d = plan[i];
    sink_.stage(i + 1, count, d.label);
    if (d.bundle) sink_.log(fmt::format("GET {}", d.url));
    if (!d.local.ok()) return d.local.error();
    // Later files keep downloading while this one is verified and applied.
    ZU_TRY(fetcher.wait(i, report));
    Status applied = d.bundle ? deliver_bundle(d.label, *d.local, keep_going) : ok();
    for (std::size_t r = 0; applied.ok() && r < d.raws.size(); ++r) applied = deliver_raw(*d.raws[r], *d.local);
    // Its folders stay until the transfers have ended: another may be
    // creating its file there.
    std::error_code ignored;
    platform::file_system::remove(*d.local, ignored);
    ZU_TRY(applied);
  }
  return ok();
}

Status Runner::deliver_bundle(const std::string& name, const std::filesystem::path& local,
                              const std::function<bool()>& keep_going) {
  auto bytes = read_whole_file(local);
  if (!bytes.ok()) return std::move(bytes).error().context(fmt::format("read {}", platform::path_to_utf8(local)));
  // The table is held to the manifest before a byte of content is decoded,
  // and an unsigned blob may not decode past what its vouched entries hold.
  BundleReadOptions options;
  options.key = key_;
  std::vector<EntryRoute> routes;
  options.vet_table = [&](std::span<const BundleTableEntry> table, bool signature_checked) -> Status {
    ZU_TRY_ASSIGN(routes, vet_bundle_table(inputs_.game_dir, published_, name, table, signature_checked));
    return ok();
  };
  options.cap_unsigned_blob = true;
  options.keep_going = keep_going;
  auto read = read_bundle(bytes->bytes(), options);
  if (!read.ok()) return read.error().cancelled() ? download_cancelled() : std::move(read).error();
  const Bundle bundle = std::move(read).value();

  const auto entries = bundle.entries();
  if (routes.size() != entries.size()) return Error(fmt::format("bundle {}: its table was not vetted", name));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A loose file is written at once: the cancel is honoured between them.
    if (sink_.cancel_requested()) return download_cancelled();
    sink_.entry(i + 1, entries.size(), entries[i].path);
    if (routes[i].fate != EntryFate::apply) {
      log_skipped(name, entries[i].path, routes[i].fate);
      continue;
    }
    ZU_TRY(apply_entry(entries[i], *routes[i].file));
  }
  return ok();  // the stage holds copies: the views into this bundle end here
}

// An entry the manifest does not route through this bundle is never written:
// the manifest is the one list of what the game folder receives.
void Runner::log_skipped(std::string_view bundle_name, std::string_view path, EntryFate fate) {
  const char* why = fate == EntryFate::alias              ? "otro nombre de un archivo del manifiesto"
                    : fate == EntryFate::routed_elsewhere ? "el manifiesto la entrega por otra vía"
                                                          : "no figura en el manifiesto";
  sink_.log(fmt::format("Entrada omitida de {}: {} ({})", bundle_name, path, why));
}

// An entry goes where the manifest says (its vetting checked that the bundle
// agrees) and settles that file.
Status Runner::apply_entry(const BundleEntry& entry, const ManifestFile& file) {
  const auto target = file.target == FileTarget::grf ? ItemTarget::grf_entry : ItemTarget::loose_file;
  ZU_TRY(apply(file.path, target, file.target_grf, entry.content));
  settled_.insert(target_key(file, inputs_.default_grf));
  return ok();
}

Status Runner::deliver_raw(const PendingFile& file, const std::filesystem::path& local) {
  ZU_TRY_ASSIGN(const WholeFile whole, read_whole_file(local));
  const ByteView content = whole.bytes();
  // Downloaded content is never written unchecked, whatever verify_hashes says.
  ZU_TRY(verify_hash(content, file.hash));
  const auto target = file.target == FileTarget::grf ? ItemTarget::grf_entry : ItemTarget::loose_file;
  ZU_TRY(apply(file.path, target, file.target_grf, content));
  settled_.insert(target_key(file, inputs_.default_grf));
  return ok();
}

// A loose file is installed at once; a GRF entry waits in the stage (no
// archive holds a loose file, so the order between the two kinds is free).
Status Runner::apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name,
                     ByteView content) {
  if (target == ItemTarget::loose_file) return apply_loose_file(inputs_, path, content);
  const std::string key = grf_name.value_or("");  // no name and an empty one both mean the default
  auto archive = archive_paths_.find(key);
  if (archive == archive_paths_.end()) {
    ZU_TRY_ASSIGN(auto resolved, grf_archive_path(inputs_.game_dir, inputs_.default_grf, grf_name));
    archive = archive_paths_.emplace(key, std::move(resolved)).first;
  }
  return stage_->add(archive->second, grf_entry_name(path), content);
}

}  // namespace

namespace {

// Writes a loose file's content into a new file beside it, under a name
// nobody could guess or plant in advance (a link there would redirect the
// write), flushed to stable storage: the state recorded after the run must
// never name content that a power cut could lose.
Result<std::filesystem::path> write_new_temp(const std::filesystem::path& file, ByteView content) {
  std::error_code ec;
  auto made =
      platform::create_unique_file(file.parent_path(), platform::path_to_utf8(file.filename()), ".zupatch_tmp", ec);
  if (ec) return Error(ec.message());
  Status written = ok();
  if (auto write_ec = made.file.write_all(std::as_bytes(content))) {
    written = Error(write_ec.message());
  } else if (auto flush_ec = made.file.flush()) {
    written = Error(flush_ec.message());
  } else if (auto close_ec = made.file.close()) {
    written = Error(close_ec.message());
  }
  if (!written.ok()) {
    made.file = {};
    platform::file_system::remove(made.path, ec);
    return std::move(written).error();
  }
  return made.path;
}

}  // namespace

Status apply_loose_file(const UpdateInputs& inputs, std::string_view path, ByteView content) {
  ZU_TRY_ASSIGN(const auto file, resolve_in_game_dir(inputs.game_dir, path));
  std::error_code ec;
  platform::file_system::create_directories(file.parent_path(), ec);
  if (ec) return Error(ec.message());
  ZU_TRY_ASSIGN(const auto temp, write_new_temp(file, content));
  // The folders may have changed while the content was written (a folder
  // swapped for a link leading out): the path is resolved again just before
  // the rename that installs the file.
  auto again = resolve_in_game_dir(inputs.game_dir, path);
  std::error_code rename_ec;
  if (again.ok() && *again != file) again = Error(fmt::format("resolved path escapes game directory: {}", path));
  if (again.ok()) rename_ec = platform::replace_file(temp, *again);
  if (!again.ok() || rename_ec) {
    platform::file_system::remove(temp, ec);
    if (!again.ok()) return std::move(again).error();
    return file_error_naming_holders(*again, rename_ec).context("commit file");
  }
  return ok();
}

Status run_update(const UpdateInputs& inputs, ProgressSink& sink, std::size_t max_transfers) {
  auto options = http_client_options(inputs.extra_ca_file);
  options.cancelled = [&sink] { return sink.cancel_requested(); };
  ZU_TRY_ASSIGN(auto client, build_http_client(options));
  Runner runner(inputs, sink, client, max_transfers);
  return runner.run();
}

}  // namespace zu
