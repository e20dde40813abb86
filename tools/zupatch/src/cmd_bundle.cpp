// zupatch bundle create|list|extract: writing, inspecting and unpacking patch
// bundles with the engine's own writer and reader.
#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli.h"
#include "key_file.h"
#include "zu/bundle.h"
#include "zu/file_io.h"
#include "zu/paths.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

using zu::platform::path_from_utf8;

// "-" stands for "no GRF name" on the command line and in listings.
constexpr std::string_view no_grf = "-";

// Filled by CLI11. level and frame_size start from BundleWriteOptions' own defaults, so the
// defaults shown in help match the library.
struct CreateOptions {
  std::string out;
  std::vector<std::pair<std::string, std::string>> loose;              // PATH SRC
  std::vector<std::tuple<std::string, std::string, std::string>> grf;  // GRF PATH SRC
  std::string key_file;
  int level = zu::BundleWriteOptions{}.zstd_level;
  std::size_t frame_size = zu::BundleWriteOptions{}.frame_size;
};

// Shared by list and extract; only extract reads out_dir.
struct ReadOptions {
  std::string file;
  std::string pubkey;
  std::string out_dir;
};

// Reads the whole source file and adds "read SRC" to the error chain on failure.
zu::Result<std::string> read_source(const std::string& src) {
  return zu::read_file_text(path_from_utf8(src)).context(fmt::format("read {}", src));
}

void run_create(const CreateOptions& o) {
  // Contents stay in `contents` while the sources borrow them.
  std::vector<std::string> contents;
  // Sources keep views into these strings. Without the reserve, a reallocation would move the
  // strings, and short ones hold their bytes inline, so earlier views would dangle.
  contents.reserve(o.loose.size() + o.grf.size());
  std::vector<zu::BundleSource> sources;
  for (const auto& [path, src] : o.loose) {
    contents.push_back(check(read_source(src)));
    sources.push_back({path, zu::BundleEntryKind::loose_file, "", zu::as_bytes(contents.back())});
  }
  for (const auto& [grf, path, src] : o.grf) {
    contents.push_back(check(read_source(src)));
    // "-" on the command line becomes an empty GRF name.
    sources.push_back({path, zu::BundleEntryKind::grf_entry, grf == no_grf ? "" : grf, zu::as_bytes(contents.back())});
  }

  zu::BundleWriteOptions options;
  options.zstd_level = o.level;
  options.frame_size = o.frame_size;
  // Without --key the bundle is written unsigned.
  if (!o.key_file.empty()) options.signing_seed = check(load_signing_key(path_from_utf8(o.key_file)));
  const zu::Bytes bundle = check(zu::write_bundle(sources, options));
  const std::string_view bytes(reinterpret_cast<const char*>(bundle.data()), bundle.size());
  // The bundle is written through write_file_atomically, and the write's error names the output
  // file.
  check(zu::write_file_atomically(path_from_utf8(o.out), bytes).context(fmt::format("write {}", o.out)));

  std::size_t content_size = 0;
  for (const auto& c : contents) content_size += c.size();
  // Example line: "b.zub: 3 entries, 1200 bytes of content, 640 bytes, signed".
  fmt::print("{}: {} entries, {} bytes of content, {} bytes{}\n", o.out, sources.size(), content_size, bundle.size(),
             options.signing_seed ? ", signed" : "");
}

// The bundle file read and checked; with --pubkey a signed bundle must carry
// that key's signature.
zu::Bundle load(const ReadOptions& o) {
  std::optional<zu::PublicKey> key;
  // A malformed --pubkey fails before the bundle file is read.
  if (!o.pubkey.empty()) key = check(zu::parse_public_key(o.pubkey));
  const std::string file = check(zu::read_file_text(path_from_utf8(o.file)).context(fmt::format("read {}", o.file)));
  return check(zu::read_bundle(zu::as_bytes(file), key).context(fmt::format("read bundle {}", o.file)));
}

void run_list(const ReadOptions& o) {
  const zu::Bundle bundle = load(o);
  for (const auto& e : bundle.entries()) {
    // Kind is printed as 0 for a loose file and 1 for a GRF entry, a missing GRF name as "-", then
    // the size and the hex digest.
    fmt::print("{}\t{}\t{}\t{}\t{}\n", e.path, e.kind == zu::BundleEntryKind::loose_file ? 0 : 1,
               e.grf_name.value_or(no_grf), e.content.size(), zu::to_hex(e.digest));
  }
}

// Loose entries go to DIR/<path>, GRF entries to DIR/<GRF name or "-">/<path>.
// Both parts pass the safe-path routines on their own, so neither can name
// a root or climb out of DIR, and every target is resolved before anything
// is written.
zu::Result<std::filesystem::path> target_of(const std::filesystem::path& dir, const zu::BundleEntry& e) {
  // ZU_TRY_ASSIGN returns the error at once, so an unsafe path produces no target.
  ZU_TRY_ASSIGN(std::string relative, zu::sanitize_relative_path(e.path));
  if (e.kind == zu::BundleEntryKind::grf_entry) {
    ZU_TRY_ASSIGN(const std::string folder, zu::sanitize_relative_path(e.grf_name.value_or(no_grf)));
    // Example: GRF "data.grf" with path "sprite\a.spr" becomes "data.grf\sprite\a.spr" under DIR.
    relative = folder + "\\" + relative;
  }
  return zu::resolve_in_game_dir(dir, relative);
}

void run_extract(const ReadOptions& o) {
  const zu::Bundle bundle = load(o);
  const std::filesystem::path dir = path_from_utf8(o.out_dir);
  std::vector<std::filesystem::path> targets;
  // First pass: every target is resolved, so one bad path stops the command before any file is
  // written.
  for (const auto& e : bundle.entries()) {
    targets.push_back(check(target_of(dir, e).context(fmt::format("extract {}", e.path))));
  }
  // Second pass: files are written in entry order; a failed write stops there, and the files
  // already written stay.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const auto& e = bundle.entries()[i];
    const std::string_view content(reinterpret_cast<const char*>(e.content.data()), e.content.size());
    check(zu::write_file_atomically(targets[i], content).context(fmt::format("extract {}", e.path)));
  }
}

}  // namespace

// Each subcommand's options live in a shared_ptr captured by its callback, so they outlive this
// function; CLI11 stores the parsed values in them before the callback runs.
void add_bundle_command(CLI::App& app) {
  auto* bundle = app.add_subcommand("bundle", "Create, list and extract patch bundles");
  // Exactly one of create, list or extract must follow.
  bundle->require_subcommand(1);

  auto create = std::make_shared<CreateOptions>();
  auto* c = bundle->add_subcommand("create", "Write a patch bundle");
  c->add_option("out", create->out, "Bundle file to write")->required();
  // Each occurrence takes two values, and three for --grf; type_name only labels them in help.
  c->add_option("--loose", create->loose, "A loose file entry: destination path and source file (repeatable)")
      ->type_name("PATH SRC");
  c->add_option("--grf", create->grf,
                "A GRF entry: archive name (\"-\" for none), entry path and source file (repeatable)")
      ->type_name("GRF PATH SRC");
  c->add_option("--key", create->key_file, "Sign with this key file (64 hex digits, owner-only)");
  c->add_option("--level", create->level, "zstd compression level")->capture_default_str();
  c->add_option("--frame-size", create->frame_size, "Decompressed bytes per zstd frame")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  c->footer("Loose entries come first in the table, then GRF entries, each in command-line order.\n");
  c->callback([create] { run_create(*create); });

  auto list = std::make_shared<ReadOptions>();
  auto* l = bundle->add_subcommand("list", "One line per entry: path, kind, GRF name, size, BLAKE3 (tab-separated)");
  l->add_option("file", list->file, "Bundle file")->required();
  l->add_option("--pubkey", list->pubkey, "Check a signed bundle against this public key (64 hex digits)");
  l->callback([list] { run_list(*list); });

  auto extract = std::make_shared<ReadOptions>();
  auto* x = bundle->add_subcommand("extract", "Write every entry under a folder");
  x->add_option("file", extract->file, "Bundle file")->required();
  x->add_option("--out", extract->out_dir, "Destination folder")->required();
  x->add_option("--pubkey", extract->pubkey, "Check a signed bundle against this public key (64 hex digits)");
  x->callback([extract] { run_extract(*extract); });
}

}  // namespace zupatch
