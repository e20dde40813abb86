#include "zu/runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "grf_batch.h"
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

// Raw GRF items waiting for one rewrite hold their content in memory; past
// this much they are written before the next download.
constexpr std::size_t raw_batch_limit = std::size_t{256} << 20;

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

// An unsigned bundle is trusted only as far as the signed manifest vouches
// for it: every entry must be a manifest file with the same path and hash.
Status check_vouched(const Bundle& bundle, const Manifest& manifest, std::string_view bundle_name) {
  std::map<std::string, Digest> published;
  for (const auto& file : manifest.files) {
    if (auto digest = parse_hash_hex(file.hash); digest.ok()) published.emplace(state_key(file.path), *digest);
  }
  for (const auto& entry : bundle.entries()) {
    const auto it = published.find(state_key(entry.path));
    if (it == published.end() || it->second != entry.digest) {
      return Error(
          fmt::format("unsigned bundle {} holds {}, which the manifest does not vouch for", bundle_name, entry.path));
    }
  }
  return ok();
}

class Runner {
 public:
  Runner(const PatchContext& context, ProgressSink& sink, HttpClient& client)
      : context_(context), sink_(sink), client_(client), batch_(context) {}

  Status run();

 private:
  Status deliver(const Manifest& manifest, const std::vector<PendingFile>& pending);
  Status deliver_bundle(const Manifest& manifest, const std::string& name, std::uint64_t index, std::uint64_t count);
  Status deliver_raw(const Manifest& manifest, const PendingFile& file, std::uint64_t index, std::uint64_t count);
  Status download(std::string_view url, const std::filesystem::path& local,
                  std::optional<std::uint64_t> expected_size = std::nullopt);
  Status apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name, ByteView content,
               std::optional<Bytes> owned = std::nullopt);

  const PatchContext& context_;
  ProgressSink& sink_;
  HttpClient& client_;
  GrfBatch batch_;
  std::filesystem::path work_;
  PublicKey key_{};
};

Status Runner::run() {
  ZU_TRY_ASSIGN(const InstanceLock lock, acquire_instance_lock(context_.game_dir));
  sink_.log("Descargando manifiesto...");
  ZU_TRY_ASSIGN(const Manifest manifest, fetch_manifest(client_, context_));
  sink_.log(fmt::format("Manifiesto v{} ({} archivos)", manifest.client_version, manifest.files.size()));
  const auto state_file = state_path(context_.server_id);
  ZU_TRY_ASSIGN(LocalState state, load_state(state_file));
  const auto pending = plan_updates(context_, manifest.files, state);

  if (pending.empty()) {
    if (state.last_client_version < manifest.client_version) {
      state.last_client_version = manifest.client_version;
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
  ZU_TRY_ASSIGN(key_, parse_public_key(context_.public_key_hex));
  work_ = work_dir(context_.server_id);
  std::error_code ec;
  std::filesystem::create_directories(work_, ec);
  if (ec) return Error(ec.message());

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
    if (file.delivery != DeliveryKind::raw) continue;
    if (auto status = deliver_raw(manifest, file, ++index, count); !status.ok()) {
      (void)batch_.flush();  // what was delivered before the failure stays applied
      return status;
    }
  }
  return batch_.flush();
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
  ZU_TRY_ASSIGN(const auto local, work_path(work_, name));
  ZU_TRY(download(url, local));
  auto bytes = read_whole_file(local);
  if (!bytes.ok()) return std::move(bytes).error().context(fmt::format("read {}", platform::path_to_utf8(local)));
  ZU_TRY_ASSIGN(const Bundle bundle, read_bundle(*bytes, key_));
  if (!bundle.signature_checked()) ZU_TRY(check_vouched(bundle, manifest, name));

  const auto entries = bundle.entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    sink_.entry(i + 1, entries.size(), entry.path);
    const auto target = entry.kind == BundleEntryKind::loose_file ? ItemTarget::loose_file : ItemTarget::grf_entry;
    std::optional<std::string> grf_name;
    if (entry.grf_name) grf_name = std::string(*entry.grf_name);
    if (auto status = apply(entry.path, target, grf_name, entry.content); !status.ok()) {
      (void)batch_.flush();
      return status;
    }
  }
  return batch_.flush();  // the views into this bundle end here
}

Status Runner::deliver_raw(const Manifest& manifest, const PendingFile& file, std::uint64_t index,
                           std::uint64_t count) {
  if (!file.raw) return Error("missing raw");
  const std::string url = join_url(manifest.base_url, *file.raw);
  sink_.stage(index, count, *file.raw);
  ZU_TRY_ASSIGN(const auto local, work_path(work_, *file.raw));
  ZU_TRY(download(url, local, file.size));
  ZU_TRY_ASSIGN(Bytes content, read_whole_file(local));
  // Downloaded content is never written unchecked, whatever verify_hashes says.
  ZU_TRY(verify_hash(content, file.hash));
  const auto target = file.target == FileTarget::grf ? ItemTarget::grf_entry : ItemTarget::loose_file;
  const ByteView view = content;
  ZU_TRY(apply(file.path, target, file.target_grf, view, std::move(content)));
  if (batch_.held_bytes() >= raw_batch_limit) ZU_TRY(batch_.flush());
  return ok();
}

Status Runner::apply(std::string_view path, ItemTarget target, const std::optional<std::string>& grf_name,
                     ByteView content, std::optional<Bytes> owned) {
  if (target == ItemTarget::loose_file) {
    ZU_TRY(batch_.flush());  // keep the table's order across targets
    return apply_item(context_, path, target, grf_name, content);
  }
  ZU_TRY_ASSIGN(const auto archive, grf_archive_path(context_, grf_name));
  return batch_.add(archive, grf_entry_name(path), content, std::move(owned));
}

}  // namespace

std::filesystem::path loose_temp_path(const std::filesystem::path& file) {
  auto temp = file;
  temp.replace_extension("zupatch_tmp");
  return temp;
}

Status apply_item(const PatchContext& context, std::string_view path, ItemTarget target,
                  const std::optional<std::string>& grf_name, ByteView content) {
  if (target == ItemTarget::grf_entry) {
    GrfBatch batch(context);
    ZU_TRY_ASSIGN(const auto archive, grf_archive_path(context, grf_name));
    ZU_TRY(batch.add(archive, grf_entry_name(path), content));
    return batch.flush();
  }
  ZU_TRY_ASSIGN(const auto file, resolve_in_game_dir(context.game_dir, path));
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error(ec.message());
  const auto temp = loose_temp_path(file);
  {
    auto out = platform::File::open(temp, platform::OpenMode::write_truncate, ec);
    if (ec) return Error(ec.message());
    if (auto write_ec = out.write_all(std::as_bytes(content))) return Error(write_ec.message());
    if (auto close_ec = out.close()) return Error(close_ec.message());
  }
  if (auto rename_ec = platform::replace_file(temp, file)) return Error(rename_ec.message()).context("commit file");
  return ok();
}

Status run_update(const PatchContext& context, ProgressSink& sink) {
  auto options = http_client_options(context);
  options.cancelled = [&sink] { return sink.cancel_requested(); };
  ZU_TRY_ASSIGN(auto client, build_http_client(options));
  Runner runner(context, sink, client);
  return runner.run();
}

}  // namespace zu
