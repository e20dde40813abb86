// zupatch manifest canonical|sign|verify: the signed bytes of a manifest,
// signing it with a key file, and checking it as the launcher does.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli.h"
#include "zu/file_io.h"
#include "zu/manifest.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

constexpr std::size_t seed_hex_length = 64;

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
int hex_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// Overwrites the text that held the key before its memory is released.
void wipe(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

// A key file holds the 32-byte seed as 64 lowercase hex digits and a line
// feed, readable by its owner only. Its content never appears in a message.
zu::Result<zu::SigningSeed> load_signing_seed(const std::filesystem::path& path) {
  const std::string name = zu::platform::path_to_utf8(path);
#ifndef _WIN32
  std::error_code ec;
  const auto perms = std::filesystem::status(path, ec).permissions();
  if (ec) return zu::Error(ec.message()).context(fmt::format("read key file {}", name));
  using std::filesystem::perms;
  if ((perms & (perms::group_read | perms::others_read)) != perms::none) {
    return zu::Error(
        fmt::format("key file {} is readable by group or others; restrict it to its owner (chmod 600)", name));
  }
#endif
  auto text = zu::read_file_text(path);
  if (!text.ok()) return std::move(text).error().context(fmt::format("read key file {}", name));
  const bool well_formed = text->size() == seed_hex_length + 1 && text->back() == '\n' &&
                           std::all_of(text->begin(), text->end() - 1, is_lower_hex);
  zu::SigningSeed seed{};
  if (well_formed) {
    for (std::size_t i = 0; i < seed.size(); ++i) {
      seed[i] = static_cast<std::uint8_t>(hex_value((*text)[2 * i]) * 16 + hex_value((*text)[2 * i + 1]));
    }
  }
  wipe(*text);
  if (!well_formed) {
    return zu::Error(fmt::format("key file {} must hold 64 lowercase hex digits and a line feed", name));
  }
  return seed;
}

std::string read_input(const std::string& file) {
  return check(zu::read_file_text(zu::platform::path_from_utf8(file)).context(fmt::format("read {}", file)));
}

void write_stdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void add_canonical(CLI::App& manifest) {
  auto* cmd =
      manifest.add_subcommand("canonical", "Print the bytes the signature covers (the signature is not checked)");
  auto file = std::make_shared<std::string>();
  cmd->add_option("file", *file, "Manifest JSON file")->required();
  cmd->callback([file] {
    const auto parsed = check(zu::read_manifest(read_input(*file)));
    write_stdout(zu::canonical_manifest_bytes(parsed));
  });
}

void add_sign(CLI::App& manifest) {
  auto* cmd = manifest.add_subcommand("sign", "Sign a manifest and write it out with its signature");
  auto file = std::make_shared<std::string>();
  auto key = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  cmd->add_option("file", *file, "Manifest JSON file")->required();
  cmd->add_option("--key", *key, "Key file (64 lowercase hex digits of the Ed25519 seed)")->required();
  cmd->add_option("-o,--out", *out, "Write the signed manifest here instead of stdout");
  cmd->callback([file, key, out] {
    auto parsed = check(zu::read_manifest(read_input(*file)));
    // A manifest the launcher would refuse is not worth signing.
    check(zu::check_manifest(parsed));
    const zu::SigningSeed seed = check(load_signing_seed(zu::platform::path_from_utf8(*key)));
    zu::sign_manifest(parsed, seed);
    const std::string text = zu::write_manifest_json(parsed);
    check(zu::parse_manifest(text, zu::ed25519_public_key(seed)).context("signed manifest does not verify"));
    if (out->empty()) {
      write_stdout(text);
    } else {
      check(zu::write_file_atomically(zu::platform::path_from_utf8(*out), text).context(fmt::format("write {}", *out)));
    }
  });
}

void add_verify(CLI::App& manifest) {
  auto* cmd = manifest.add_subcommand("verify", "Check a manifest and its signature as the launcher does");
  auto file = std::make_shared<std::string>();
  auto pubkey = std::make_shared<std::string>();
  cmd->add_option("file", *file, "Manifest JSON file")->required();
  cmd->add_option("--pubkey", *pubkey, "Public key, 64 hex digits")->required();
  cmd->callback([file, pubkey] {
    const zu::PublicKey key = check(zu::parse_public_key(*pubkey));
    check(zu::parse_manifest(read_input(*file), key));
    fmt::print("ok\n");
  });
}

}  // namespace

void add_manifest_command(CLI::App& app) {
  auto* manifest = app.add_subcommand("manifest", "Canonical bytes, signing and verification of manifests");
  manifest->require_subcommand(1);
  add_canonical(*manifest);
  add_sign(*manifest);
  add_verify(*manifest);
}

}  // namespace zupatch
