// zupatch manifest canonical|sign|verify: the signed bytes of a manifest,
// signing it with a key file, and checking it as the launcher does.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>

#include "cli.h"
#include "key_file.h"
#include "zu/file_io.h"
#include "zu/manifest.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

std::string read_input(const std::string& file) {
  return check(zu::read_file_text(zu::platform::path_from_utf8(file)).context(fmt::format("read {}", file)));
}

// Writes the bytes exactly as given, with no newline added.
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
    // The manifest is parsed without a key, so an unsigned or wrongly signed manifest still prints
    // its canonical bytes.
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
    // The order matters: parse, check as the launcher would, load the key, sign (which changes
    // `parsed`), then serialize.
    auto parsed = check(zu::read_manifest(read_input(*file)));
    // A manifest the launcher would refuse is not worth signing.
    check(zu::check_manifest(parsed));
    const zu::SigningSeed seed = check(load_signing_key(zu::platform::path_from_utf8(*key)));
    zu::sign_manifest(parsed, seed);
    const std::string text = zu::write_manifest_json(parsed);
    // The serialized text is parsed again with the public key derived from the same seed. A text
    // that would not verify stops here, before anything is written.
    check(zu::parse_manifest(text, zu::ed25519_public_key(seed)).context("signed manifest does not verify"));
    if (out->empty()) {
      write_stdout(text);
    } else {
      // With --out the signed manifest replaces the file atomically; otherwise it goes to stdout.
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
    // The public key is parsed first, so a malformed key fails before the manifest is read. "ok"
    // is printed only when both parse and verify succeed.
    const zu::PublicKey key = check(zu::parse_public_key(*pubkey));
    check(zu::parse_manifest(read_input(*file), key));
    fmt::print("ok\n");
  });
}

}  // namespace

void add_manifest_command(CLI::App& app) {
  auto* manifest = app.add_subcommand("manifest", "Canonical bytes, signing and verification of manifests");
  // `zupatch manifest` alone is refused: exactly one of canonical, sign or verify must follow it.
  manifest->require_subcommand(1);
  add_canonical(*manifest);
  add_sign(*manifest);
  add_verify(*manifest);
}

}  // namespace zupatch
