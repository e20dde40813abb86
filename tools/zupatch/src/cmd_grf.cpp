// zupatch grf create|list|extract|put|compact: inspect and change GRF archives.
#include <fmt/format.h>

#include <cstdio>

#include "cli.h"
#include "zu/file_io.h"
#include "zu/grf.h"
#include "zu/platform/file.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

using zu::platform::path_from_utf8;

// An empty `out` means standard output, switched to binary mode so the bytes pass through
// unchanged. The fwrite is skipped for empty content, and the flush is checked too, because stdio
// may buffer the bytes and only report a failed write when flushing.
void write_output(const zu::Bytes& content, const std::string& out) {
  if (out.empty()) {
    zu::platform::set_binary_stdout();
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), stdout) != content.size()) {
      fail(zu::Error("write to standard output failed"));
    }
    if (std::fflush(stdout) != 0) fail(zu::Error("write to standard output failed"));
    return;
  }
  std::error_code ec;
  auto file = zu::platform::File::open(path_from_utf8(out), zu::platform::OpenMode::write_truncate, ec);
  // Each step runs only while the previous one succeeded, so `ec` holds the first failure among
  // open, write and close, reported with "write <out>" as context.
  if (!ec) ec = file.write_all(std::as_bytes(std::span(content)));
  if (!ec) ec = file.close();
  if (ec) fail(zu::Error(ec.message()).context("write " + out));
}

void add_create(CLI::App& grf) {
  auto* cmd = grf.add_subcommand("create", "Create an empty archive (version 0x200)");
  // The option values live in shared_ptrs captured by the callback, so they outlive this function
  // and are still valid when CLI11 parses and later runs the callback.
  auto archive = std::make_shared<std::string>();
  auto force = std::make_shared<bool>(false);
  cmd->add_option("archive", *archive, "Archive to create")->required();
  cmd->add_flag("--force", *force, "Replace an existing file");
  cmd->callback([archive, force] {
    const auto path = path_from_utf8(*archive);
    std::error_code ec;
    // Without --force an existing file stops the command. An error while checking existence counts
    // as absent, so creation is still tried.
    if (!*force && std::filesystem::exists(path, ec)) {
      fail(zu::Error(fmt::format("{} already exists (use --force to replace it)", *archive)));
    }
    check(zu::create_empty_archive(path));
  });
}

void add_list(CLI::App& grf) {
  auto* cmd = grf.add_subcommand("list", "List the entries: name, real size, compressed size, flags");
  auto archive = std::make_shared<std::string>();
  cmd->add_option("archive", *archive, "Archive to list")->required();
  cmd->callback([archive] {
    const auto grf_archive = check(zu::open_archive(path_from_utf8(*archive)));
    // One tab-separated line per entry in the order `entries` iterates, for example
    // "data\x.txt\t120\t64\t1" with the numbers printed in decimal.
    for (const auto& [name, entry] : grf_archive.entries) {
      fmt::print("{}\t{}\t{}\t{}\n", name, entry.real_size, entry.compressed_size, entry.flags);
    }
  });
}

void add_extract(CLI::App& grf) {
  auto* cmd = grf.add_subcommand("extract", "Write one entry's content to a file or standard output");
  auto archive = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  cmd->add_option("archive", *archive, "Archive to read")->required();
  cmd->add_option("name", *name, "Entry name (any case, either separator)")->required();
  cmd->add_option("-o,--out", *out, "Output file (default: standard output)");
  // The entry is read before `write_output` runs, so a failed read stops the command before any
  // output file is opened or truncated.
  cmd->callback([archive, name, out] { write_output(check(zu::read_entry(path_from_utf8(*archive), *name)), *out); });
}

void add_put(CLI::App& grf) {
  auto* cmd = grf.add_subcommand("put", "Add or replace one entry (the archive is created when missing)");
  auto archive = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  auto atomic = std::make_shared<bool>(false);
  cmd->add_option("archive", *archive, "Archive to change")->required();
  cmd->add_option("name", *name, "Entry name")->required();
  cmd->add_option("file", *file, "File holding the content")->required();
  cmd->add_flag("--atomic", *atomic, "Write a temporary archive and rename it over the old one");
  cmd->callback([archive, name, file, atomic] {
    // The whole content file is read into memory as text and handed over as bytes, together with
    // the --atomic choice.
    const auto content = check(zu::read_file_text(path_from_utf8(*file)).context("read " + *file));
    check(zu::put_entry(path_from_utf8(*archive), *name, zu::as_bytes(content), *atomic));
  });
}

void add_compact(CLI::App& grf) {
  auto* cmd = grf.add_subcommand(
      "compact", "Rewrite an archive without dead space, as `grf create` and one `grf put` per entry would write it");
  auto archive = std::make_shared<std::string>();
  cmd->add_option("archive", *archive, "Archive to compact")->required();
  cmd->callback([archive] { check(zu::compact_archive(path_from_utf8(*archive))); });
}

}  // namespace

void add_grf_command(CLI::App& app) {
  auto* grf = app.add_subcommand("grf", "Create, list, extract from, change and compact GRF archives");
  // `zupatch grf` alone is refused: exactly one of the five subcommands below must follow it.
  grf->require_subcommand(1);
  add_create(*grf);
  add_list(*grf);
  add_extract(*grf);
  add_put(*grf);
  add_compact(*grf);
}

}  // namespace zupatch
