// zupatch keygen|pubkey: making a signing key file and showing its public key.
// The seed itself is never printed or logged.
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <string>

#include "cli.h"
#include "key_file.h"
#include "zu/hash.h"
#include "zu/platform/file_privacy.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

using zu::platform::path_from_utf8;

void run_keygen(const std::string& out) {
  zu::SigningSeed seed{};
  if (RAND_bytes(seed.data(), static_cast<int>(seed.size())) != 1) {
    fail(zu::Error("the system random generator failed").context("generate key"));
  }
  std::string text = zu::to_hex(zu::ByteView(seed.data(), seed.size())) + "\n";
  // The public key is derived now because the seed is wiped before the result is printed.
  const zu::PublicKey key = zu::ed25519_public_key(seed);
  // The seed goes to disk as lowercase hex plus a newline. `write_private_file_new` reports
  // `file_exists` instead of replacing a file, which the message below turns into a plain
  // explanation.
  const auto ec = zu::platform::write_private_file_new(path_from_utf8(out), text);
  // Both secret copies are wiped before the write error is looked at, so they are cleared on the
  // failing path as well as the successful one.
  OPENSSL_cleanse(text.data(), text.size());
  OPENSSL_cleanse(seed.data(), seed.size());
  if (ec) {
    const std::string why = ec == std::errc::file_exists ? "the file exists; a key file is never overwritten"
                                                         : ec.message();
    fail(zu::Error(why).context(fmt::format("write key file {}", out)));
  }
  // Only the public key is printed, and only after the key file was written.
  fmt::print("{}\n", zu::to_hex(zu::ByteView(key.data(), key.size())));
}

void run_pubkey(const std::string& key_file) {
  zu::SigningSeed seed = check(load_signing_key(path_from_utf8(key_file)));
  const zu::PublicKey key = zu::ed25519_public_key(seed);
  // The seed is wiped as soon as the public key is derived, before anything is printed.
  OPENSSL_cleanse(seed.data(), seed.size());
  fmt::print("{}\n", zu::to_hex(zu::ByteView(key.data(), key.size())));
}

}  // namespace

void add_key_commands(CLI::App& app) {
  auto out = std::make_shared<std::string>();
  CLI::App* keygen = app.add_subcommand("keygen", "Create a new Ed25519 signing key file (mode 0600, never overwritten)");
  keygen->add_option("--out", *out, "Key file to create")->required();
  keygen->callback([out] { run_keygen(*out); });

  auto key = std::make_shared<std::string>();
  CLI::App* pubkey = app.add_subcommand("pubkey", "Print the public key of a signing key file");
  pubkey->add_option("--key", *key, "Key file")->required();
  pubkey->callback([key] { run_pubkey(*key); });
}

}  // namespace zupatch
