// zupatch upload: puts a publication folder into an S3-protocol object store
// in the order that keeps every published manifest whole: the content-named
// bundles and raw files first, the launcher next, the signed manifest last,
// then a copy of the manifest under its content name (the store's history),
// and on request a prune of what the newest manifests no longer need.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli.h"
#include "s3_client.h"
#include "upload_plan.h"
#include "zu/file_io.h"
#include "zu/manifest.h"
#include "zu/platform/environment_variables.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

namespace fs = std::filesystem;
using zu::platform::path_from_utf8;

// A history manifest larger than this is not a manifest this tool wrote.
constexpr std::uint64_t history_manifest_limit = 256ull * 1024 * 1024;

struct UploadOptions {
  std::string site;
  std::string destination;
  std::string endpoint;
  std::string region = "us-east-1";
  std::string ca_file;
  unsigned jobs = 4;
  unsigned attempts = 3;
  std::size_t prune = 0;
};

struct Store {
  S3Location location;
  S3Credentials credentials;
  unsigned attempts = 3;
};

std::mutex print_mutex;

template <class... Args>
void say(fmt::format_string<Args...> format, Args&&... args) {
  const std::lock_guard lock(print_mutex);
  fmt::print(format, std::forward<Args>(args)...);
  std::fflush(stdout);
}

// Runs `once` until it succeeds, at most `attempts` times, waiting longer
// after each failure. A refusal (a 4xx answer) is final at once: asking
// again would only get it again.
zu::Status with_retries(const Store& store, S3Client& client, const std::function<zu::Status(bool&)>& once) {
  for (unsigned attempt = 1;; ++attempt) {
    bool retry = false;
    auto status = once(retry);
    if (status.ok()) return status;
    if (attempt >= store.attempts || !(retry || worth_retrying(client.last_status()))) {
      if (attempt > 1) return std::move(status).context(fmt::format("after {} attempts", attempt));
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250) * (1 << (attempt - 1)));
  }
}

// Runs `work` over `items` on up to `jobs` threads, each with a client of
// its own. After the first failure no further item starts; that failure is
// returned once every thread has ended.
template <class Item>
zu::Status run_parallel(const Store& store, const std::vector<Item>& items, unsigned jobs,
                        const std::function<zu::Status(S3Client&, const Item&)>& work) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex error_mutex;
  std::optional<zu::Error> first_error;
  const auto record = [&](zu::Error error) {
    const std::lock_guard lock(error_mutex);
    if (!first_error) first_error = std::move(error);
    failed = true;
  };
  const auto worker = [&] {
    auto client = S3Client::make(store.location, store.credentials);
    if (!client.ok()) return record(std::move(client).error());
    while (!failed) {
      const std::size_t i = next++;
      if (i >= items.size()) return;
      auto status = work(client.value(), items[i]);
      if (!status.ok()) return record(std::move(status).error());
    }
  };
  {
    std::vector<std::jthread> threads;
    const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>(jobs, items.size()));
    for (std::size_t i = 0; i < count; ++i) threads.emplace_back(worker);
  }
  if (first_error) return std::move(*first_error);
  return zu::ok();
}

struct LocalObject {
  UploadObject object;
  fs::path path;
  std::uint64_t size = 0;
};

struct Tally {
  std::atomic<std::size_t> sent{0};
  std::atomic<std::size_t> present{0};
  std::atomic<std::uint64_t> bytes{0};
};

// Sends one object unless the store already has it, and confirms the stored
// size afterwards: the manifest goes up only over objects seen in the store.
zu::Status put_object(const Store& store, S3Client& client, const LocalObject& local, Tally& tally) {
  const auto& name = local.object.name;
  bool skipped = false;
  auto status = with_retries(store, client, [&](bool& retry) -> zu::Status {
    ZU_TRY_ASSIGN(const auto stored, client.head(name));
    if (!needs_upload(local.object.step, local.size, stored)) {
      skipped = true;
      return zu::ok();
    }
    const bool manifest = local.object.step == UploadStep::manifest;
    ZU_TRY(client.put_file(name, local.path, local.size, cache_control(local.object.step),
                           manifest ? "application/json" : "application/octet-stream"));
    ZU_TRY_ASSIGN(const auto confirmed, client.head(name));
    if (confirmed != local.size) {
      retry = true;
      return zu::Error(fmt::format("the store holds {} bytes after the upload, expected {}",
                                   confirmed ? std::to_string(*confirmed) : "no object", local.size));
    }
    return zu::ok();
  });
  if (!status.ok()) return std::move(status).context(fmt::format("upload {}", name));
  if (skipped) {
    ++tally.present;
  } else {
    ++tally.sent;
    tally.bytes += local.size;
    say("sent {} ({} bytes)\n", name, local.size);
  }
  return zu::ok();
}

zu::Status put_step(const Store& store, const std::vector<LocalObject>& objects, UploadStep step, unsigned jobs,
                    Tally& tally) {
  std::vector<LocalObject> selected;
  for (const auto& o : objects) {
    if (o.object.step == step) selected.push_back(o);
  }
  return run_parallel<LocalObject>(store, selected, jobs, [&](S3Client& client, const LocalObject& local) {
    return put_object(store, client, local, tally);
  });
}

// Deletes what none of the newest `keep` manifests of the history needs.
zu::Status prune(const Store& store, const zu::Manifest& current, std::size_t keep, unsigned jobs) {
  ZU_TRY_ASSIGN(auto client, S3Client::make(store.location, store.credentials));
  std::vector<std::string> stored;
  ZU_TRY(with_retries(store, client, [&](bool&) -> zu::Status {
    ZU_TRY_ASSIGN(stored, client.list(""));
    return zu::ok();
  }));
  std::vector<HistoryEntry> history;
  for (const auto& name : stored) {
    if (!name.starts_with("manifests/") || !name.ends_with(".json")) continue;
    std::string bytes;
    ZU_TRY(with_retries(store, client, [&](bool&) -> zu::Status {
      ZU_TRY_ASSIGN(bytes, client.get(name, history_manifest_limit));
      return zu::ok();
    }));
    // A history file that is not a manifest stops the prune: without it the
    // tool cannot tell what that publication needs.
    auto manifest = zu::read_manifest(bytes);
    if (!manifest.ok()) return std::move(manifest).error().context(fmt::format("read history {}", name));
    history.push_back({name, std::move(manifest).value()});
  }
  const auto doomed = prune_names(stored, current, std::move(history), keep);
  ZU_TRY(run_parallel<std::string>(store, doomed, jobs, [&](S3Client& c, const std::string& name) -> zu::Status {
    auto status = with_retries(store, c, [&](bool&) { return c.remove(name); });
    if (!status.ok()) return std::move(status).context(fmt::format("delete {}", name));
    say("deleted {}\n", name);
    return zu::ok();
  }));
  say("pruned {} object(s), kept what the newest {} manifest(s) need\n", doomed.size(), keep);
  return zu::ok();
}

std::string required_variable(std::string_view name) {
  auto value = zu::platform::environment_text(name);
  if (!value || value->empty()) fail(zu::Error(fmt::format("{} is not set", name)).context("credentials"));
  return std::move(*value);
}

void run_upload(const UploadOptions& o) {
  Store store;
  store.attempts = o.attempts;
  check(parse_s3_destination(o.destination, store.location));
  check(check_endpoint(o.endpoint));
  store.location.endpoint = o.endpoint;
  while (store.location.endpoint.ends_with('/')) store.location.endpoint.pop_back();
  store.location.region = o.region;
  store.location.ca_file = o.ca_file;

  const fs::path site = path_from_utf8(o.site);
  const fs::path manifest_path = site / "manifest.json";
  const std::string manifest_bytes =
      check(zu::read_file_text(manifest_path).context(fmt::format("read {}/manifest.json", o.site)));
  const zu::Manifest manifest =
      check(zu::read_manifest(manifest_bytes).context(fmt::format("read {}/manifest.json", o.site)));
  check(zu::check_manifest(manifest).context(fmt::format("check {}/manifest.json", o.site)));

  // Every object the manifest names must be in the folder before anything goes up.
  std::vector<LocalObject> objects;
  for (auto& object : check(upload_objects(manifest))) {
    const fs::path path = site / path_from_utf8(object.name);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || !fs::is_regular_file(path, ec)) {
      fail(zu::Error(fmt::format("{}/{} is missing", o.site, object.name)).context("the manifest names it"));
    }
    objects.push_back({std::move(object), path, size});
  }

  store.credentials.access_key = required_variable("AWS_ACCESS_KEY_ID");
  store.credentials.secret_key = required_variable("AWS_SECRET_ACCESS_KEY");

  Tally tally;
  for (const auto step : {UploadStep::content, UploadStep::launcher, UploadStep::manifest}) {
    check(put_step(store, objects, step, o.jobs, tally));
  }
  // The manifest's copy in the history, under its content name.
  const std::string kept = history_name(manifest_bytes);
  const LocalObject history{{kept, UploadStep::content}, manifest_path, manifest_bytes.size()};
  check(put_step(store, {history}, UploadStep::content, 1, tally));
  say("uploaded {} object(s) ({} bytes), {} already in the store; manifest.json is up, kept as {}\n", tally.sent.load(),
      tally.bytes.load(), tally.present.load(), kept);

  if (o.prune > 0) check(prune(store, manifest, o.prune, o.jobs));
}

}  // namespace

void add_upload_command(CLI::App& app) {
  auto* cmd = app.add_subcommand("upload",
                                 "Upload a publication folder to an S3-protocol object store (credentials from "
                                 "AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY)");
  auto o = std::make_shared<UploadOptions>();
  cmd->add_option("site", o->site, "Publication folder (what zupatch publish wrote)")->required();
  cmd->add_option("destination", o->destination, "s3://bucket/prefix")->required();
  cmd->add_option("--endpoint", o->endpoint, "The store's URL (https; http only on a loopback address)")->required();
  cmd->add_option("--region", o->region, "Region the requests are signed for (default us-east-1)");
  cmd->add_option("--ca-file", o->ca_file, "PEM certificates trusted instead of the system store");
  cmd->add_option("--jobs", o->jobs, "Transfers at once (default 4)")->check(CLI::Range(1, 64));
  cmd->add_option("--attempts", o->attempts, "Tries per object before the upload fails (default 3)")
      ->check(CLI::Range(1, 10));
  cmd->add_option("--prune", o->prune,
                  "After the upload, delete what none of the newest N manifests of the store's history needs")
      ->check(CLI::PositiveNumber);
  cmd->callback([o] { run_upload(*o); });
}

}  // namespace zupatch
