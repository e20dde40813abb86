// zupatch publish: a client folder and a release description in; the signed
// manifest, the signed bundles and the raw files out, laid out as the base
// URL serves them. Unchanged bundles keep their names and bytes.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cli.h"
#include "key_file.h"
#include "ordered_work.h"
#include "publish_cost.h"
#include "publish_description.h"
#include "publish_plan.h"
#include "zu/bundle.h"
#include "zu/concurrency_limit.h"
#include "zu/file_io.h"
#include "zu/hash.h"
#include "zu/manifest.h"
#include "zu/parallel.h"
#include "zu/paths.h"
#include "zu/platform/utf8_path.h"
#include "zu/signature.h"
#include "zu/time.h"

namespace zupatch {
namespace {

namespace fs = std::filesystem;
using zu::platform::path_from_utf8;
using zu::platform::path_to_utf8;

struct PublishOptions {
  std::string client;
  std::string release;
  std::string key_file;
  std::string out;
  std::size_t jobs = 0;  // 0: one per hardware thread
  bool dry_run = false;  // plan, make and cost everything, write nothing
};

// Every regular file below the folder, with its size and hash (hashed on
// every core; the first failure in walking order is the one reported).
// Links are refused: publishing whatever one points at is never what was
// meant.
zu::Result<std::vector<SourceFile>> scan_client(const fs::path& root, std::size_t threads) {
  std::vector<SourceFile> files;
  std::vector<fs::path> full_paths;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, ec), end;
  if (ec) return zu::Error(ec.message()).context(fmt::format("read client folder {}", path_to_utf8(root)));
  for (; it != end; it.increment(ec)) {
    if (ec) return zu::Error(ec.message()).context("read client folder");
    const auto status = it->symlink_status();
    const std::string rel = path_to_utf8(it->path().lexically_relative(root).generic_string());
    if (fs::is_symlink(status)) return zu::Error(fmt::format("symbolic link in the client folder: {}", rel));
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return zu::Error(fmt::format("not a regular file: {}", rel));
    files.push_back({rel, fs::file_size(it->path()), {}});
    full_paths.push_back(it->path());
  }
  std::vector<std::optional<zu::Error>> failures(files.size());
  // One read buffer per thread, reused from file to file.
  std::vector<std::unique_ptr<std::byte[]>> buffers(zu::worker_count(files.size(), threads));
  zu::for_each_index_on_workers(
      files.size(),
      [&](std::size_t i, std::size_t worker) {
        auto& buffer = buffers[worker];
        if (!buffer) buffer = std::make_unique_for_overwrite<std::byte[]>(zu::hash_read_buffer_size);
        auto digest = zu::hash_file(full_paths[i], std::span(buffer.get(), zu::hash_read_buffer_size));
        if (digest.ok()) {
          files[i].hash = zu::to_hex(*digest);
        } else {
          failures[i] = std::move(digest).error().context(fmt::format("hash {}", files[i].path));
        }
      },
      threads);
  for (auto& failure : failures) {
    if (failure) return std::move(*failure);
  }
  return files;
}

// Writes `bytes` under `name` in the output folder unless the same bytes are
// already there. Returns whether it wrote (or, in a dry run, would write).
zu::Result<bool> put_output(const fs::path& out, const std::string& name, std::string_view bytes, bool dry_run) {
  const fs::path file = out / path_from_utf8(name);
  if (fs::exists(file)) {
    auto old = zu::read_file_text(file);
    if (old.ok() && *old == bytes) return false;
  }
  if (dry_run) return true;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return zu::Error(ec.message()).context(fmt::format("create folder for {}", name));
  ZU_TRY(zu::write_file_atomically(file, bytes).context(fmt::format("write {}", name)));
  return true;
}

std::string read_text(const fs::path& path) {
  return check(zu::read_file_text(path).context(fmt::format("read {}", path_to_utf8(path))));
}

// One bundle's bytes: its files read from the client folder and written in
// plan order. Runs on a worker thread, so failures come back as errors.
zu::Result<zu::Bytes> make_bundle(const fs::path& client, const std::vector<SourceFile>& sources,
                                  const PublishPlan& plan, const PlannedBundle& bundle,
                                  const zu::BundleWriteOptions& options) {
  std::vector<std::string> contents;
  contents.reserve(bundle.files.size());
  std::vector<zu::BundleSource> entries;
  for (const std::size_t i : bundle.files) {
    const auto& f = plan.files[i];
    const fs::path file = client / path_from_utf8(sources[f.source].path);
    ZU_TRY_ASSIGN(auto content, zu::read_file_text(file).context(fmt::format("read {}", path_to_utf8(file))));
    contents.push_back(std::move(content));
    const bool grf = f.target == zu::FileTarget::grf;
    entries.push_back({f.path, grf ? zu::BundleEntryKind::grf_entry : zu::BundleEntryKind::loose_file,
                       grf ? f.grf : std::string(), zu::as_bytes(contents.back())});
  }
  return zu::write_bundle(entries, options);
}

// Where a bundle the previous manifest names lies in the output folder, by
// the same safe-path rules the launcher applies to it.
std::optional<fs::path> previous_bundle_file(const fs::path& out, std::string_view name) {
  auto relative = zu::sanitize_download_name(name);
  if (!relative.ok()) return std::nullopt;
  return out / zu::native_relative_path(*relative);
}

// The table of a bundle of the previous publication, when the file is there
// and its signature verifies with the publication key. Only the table is
// read: decoding stops before the blob.
std::optional<std::vector<PreviousEntry>> read_kept_table(const fs::path& file, const zu::PublicKey& key) {
  auto bytes = zu::read_file_text(file);
  if (!bytes.ok()) return std::nullopt;
  std::optional<std::vector<PreviousEntry>> table;
  zu::BundleReadOptions options;
  options.key = key;
  options.vet_table = [&](std::span<const zu::BundleTableEntry> entries, bool signature_checked) -> zu::Status {
    if (!signature_checked) return zu::Error("unsigned bundle");
    table.emplace();
    for (const auto& e : entries) {
      const bool grf = e.kind != zu::BundleEntryKind::loose_file;
      table->push_back({grf ? zu::FileTarget::grf : zu::FileTarget::filesystem,
                        grf ? std::string(e.grf_name.value_or("")) : std::string(), std::string(e.path),
                        zu::to_hex(e.digest), e.size});
    }
    return zu::Error("table read");  // nothing more is needed
  };
  (void)zu::read_bundle(zu::as_bytes(*bytes), options);
  return table;
}

// The previous publication in the output folder: its manifest when it reads
// and verifies with the publication key (anything else counts as none, and
// says so), and for an incremental release the tables of its bundles still
// there.
std::optional<PreviousPublication> read_previous(const fs::path& out, const zu::PublicKey& key, bool tables) {
  const fs::path file = out / "manifest.json";
  if (!fs::exists(file)) return std::nullopt;
  auto text = zu::read_file_text(file);
  if (!text.ok()) {
    fmt::print(stderr, "previous publication ignored: {}\n", text.error().message());
    return std::nullopt;
  }
  auto manifest = zu::parse_manifest(*text, key);
  if (!manifest.ok()) {
    fmt::print(stderr, "previous publication ignored: {} does not verify with the publication key: {}\n",
               path_to_utf8(file), manifest.error().message());
    return std::nullopt;
  }
  PreviousPublication previous{std::move(manifest).value(), {}};
  if (!tables) return previous;
  std::set<std::string> names;
  for (const auto& f : previous.manifest.files) {
    if (f.delivery == zu::DeliveryKind::bundle && f.bundle) names.insert(*f.bundle);
  }
  for (const auto& name : names) {
    const auto bundle = previous_bundle_file(out, name);
    if (!bundle || !fs::is_regular_file(*bundle)) continue;
    if (auto table = read_kept_table(*bundle, key)) previous.bundles.emplace(name, std::move(*table));
  }
  return previous;
}

void run_publish(const PublishOptions& o) {
  const fs::path client = path_from_utf8(o.client);
  const fs::path out = path_from_utf8(o.out);
  const fs::path release_file = path_from_utf8(o.release);
  const ReleaseDescription d = check(
      read_release_description(read_text(release_file)).context(fmt::format("read release description {}", o.release)));
  const zu::SigningSeed seed = check(load_signing_key(path_from_utf8(o.key_file)));
  const std::vector<SourceFile> sources = check(scan_client(client, o.jobs));
  const std::optional<PreviousPublication> previous_publication =
      read_previous(out, zu::ed25519_public_key(seed), d.incremental);
  const PublishPlan plan =
      check(plan_publish(d, sources, previous_publication ? &*previous_publication : nullptr).context("plan release"));

  zu::Manifest m;
  m.client_version = d.client_version;
  m.published_at = d.published_at.value_or(zu::format_rfc3339_utc(zu::UtcTime::from(std::chrono::system_clock::now())));
  m.base_url = d.base_url;
  m.default_grf = d.default_grf;
  m.channel = d.channel;
  for (const auto& f : plan.files) {
    zu::ManifestFile mf;
    mf.path = f.path;
    mf.size = sources[f.source].size;
    mf.hash = sources[f.source].hash;
    mf.target = f.target;
    if (f.target == zu::FileTarget::grf) mf.target_grf = f.grf;
    mf.delivery = f.delivery;
    if (!f.kept_bundle.empty()) mf.bundle = f.kept_bundle;
    m.files.push_back(std::move(mf));
  }
  std::optional<zu::Manifest> previous;
  if (previous_publication) previous = previous_publication->manifest;

  const std::size_t threads = o.jobs == 0 ? zu::hardware_threads() : o.jobs;
  zu::BundleWriteOptions write_options;
  write_options.signing_seed = seed;
  // Frames are compressed on as many threads as there are `threads`, never
  // more (more would only evict each other's tables from the caches): every
  // frame holds one of that many slots while it is compressed. Each bundle
  // compresses its frames two at a time, so the last bundle, made alone,
  // still keeps two cores busy; and one bundle more is made than the slots
  // keep busy, so that reading a bundle's files and signing it (one thread
  // each, which left the second core idle two fifths of the time)
  // overlap with another bundle's compression.
  // The bytes are the same for any number of threads.
  write_options.threads = threads >= 2 ? 2 : 1;
  zu::ConcurrencyLimit frame_slots(threads);
  write_options.frame_slots = &frame_slots;
  const std::size_t bundle_workers =
      (threads + write_options.threads - 1) / write_options.threads + (threads >= 2 ? 1 : 0);
  std::size_t written = 0;
  std::map<std::string, std::uint64_t> published_sizes;
  std::map<std::string, BundleContent> bundle_contents;
  for (const auto& kept : plan.kept) {
    std::error_code ec;
    published_sizes[kept.name] = fs::file_size(previous_bundle_file(out, kept.name).value_or(fs::path()), ec);
    if (ec) check(zu::Status(zu::Error(ec.message()).context(fmt::format("size of kept bundle {}", kept.name))));
    bundle_contents[kept.name] = {kept.live_bytes, kept.content_bytes};
  }
  // Bundles are independent: each is made on a thread of its own, and they
  // are written in plan order as they come (a bundle's bytes do not depend
  // on the thread that made it).
  make_in_parallel_use_in_order<zu::Result<zu::Bytes>>(
      plan.bundles.size(), bundle_workers, bundle_workers + 1,
      [&](std::size_t b) { return make_bundle(client, sources, plan, plan.bundles[b], write_options); },
      [&](std::size_t b, zu::Result<zu::Bytes>& made) {
        const zu::Bytes bytes = check(std::move(made).context("write bundle"));
        const std::string name = bundle_name(plan.bundles[b].group, zu::hash_hex(bytes));
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (check(put_output(out, name, view, o.dry_run))) ++written;
        published_sizes[name] = bytes.size();
        std::uint64_t content = 0;
        for (const std::size_t i : plan.bundles[b].files) content += m.files[i].size;
        bundle_contents[name] = {content, content};
        for (const std::size_t i : plan.bundles[b].files) m.files[i].bundle = name;
      });
  std::size_t raw_count = 0;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    if (plan.files[i].delivery != zu::DeliveryKind::raw) continue;
    const auto& source = sources[plan.files[i].source];
    const std::string name = raw_name(source.hash);
    check(put_output(out, name, read_text(client / path_from_utf8(source.path)), o.dry_run));
    m.files[i].raw = name;
    published_sizes[name] = source.size;
    ++raw_count;
  }

  zu::ManifestOptional extra;
  extra.patcher_min_version = d.patcher_min_version;
  extra.news_url = d.news_url;
  extra.news = d.news;
  if (d.launcher) {
    fs::path file = path_from_utf8(d.launcher->file);
    if (file.is_relative()) file = release_file.parent_path() / file;
    const std::string content = read_text(file);
    const std::string name = "launcher/" + path_to_utf8(file.filename());
    check(put_output(out, name, content, o.dry_run));
    extra.patcher = zu::PatcherRelease{d.launcher->version, zu::join_url(d.base_url, name),
                                       zu::hash_hex(zu::as_bytes(content)), content.size()};
  }
  if (extra != zu::ManifestOptional{}) m.optional = extra;
  check(zu::check_manifest(m).context("check manifest"));
  zu::sign_manifest(m, seed);
  // The manifest goes last, so it never names a file that is not there yet.
  if (!o.dry_run) {
    check(zu::write_file_atomically(out / "manifest.json", zu::write_manifest_json(m)).context("write manifest.json"));
  }
  fmt::print("{}{}: client {} with {} files, {} bundles ({} new or changed), {} raw files\n",
             o.dry_run ? "dry run, nothing written: " : "", path_to_utf8(out / "manifest.json"), m.client_version,
             m.files.size(), plan.bundles.size() + plan.kept.size(), written, raw_count);
  // The archive format has no room for an empty entry: say what becomes of them.
  std::size_t empty_grf = 0;
  const zu::ManifestFile* first_empty = nullptr;
  for (const auto& f : m.files) {
    if (f.target != zu::FileTarget::grf || f.size != 0) continue;
    if (first_empty == nullptr) first_empty = &f;
    ++empty_grf;
  }
  if (first_empty != nullptr) {
    fmt::print(
        "{} empty file(s) bound for a GRF archive, the first {}: an archive cannot hold an empty entry, so the "
        "launcher counts them as present when their archive has no entry of that name\n",
        empty_grf, first_empty->path);
  }
  fmt::print("{}", describe_cost(release_cost(m, previous, published_sizes, bundle_contents), previous));
}

}  // namespace

void add_publish_command(CLI::App& app) {
  auto o = std::make_shared<PublishOptions>();
  CLI::App* cmd = app.add_subcommand("publish", "Publish a client folder: signed manifest, bundles and raw files");
  cmd->add_option("client", o->client, "Client folder")->required();
  cmd->add_option("--release", o->release, "Release description (JSON, see docs/PUBLISHING.md)")->required();
  cmd->add_option("--key", o->key_file, "Signing key file")->required();
  cmd->add_option("--out", o->out, "Output folder, laid out as the base URL serves it")->required();
  cmd->add_option("--jobs", o->jobs, "Threads that hash and compress (default: one per hardware thread)")
      ->check(CLI::PositiveNumber);
  cmd->add_flag("--dry-run", o->dry_run, "Plan and cost the release without writing anything");
  cmd->callback([o] { run_publish(*o); });
}

}  // namespace zupatch
