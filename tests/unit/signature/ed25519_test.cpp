/*
 * Checks the Ed25519 functions against the Wycheproof and RFC 8032 vector files, read with
 * simdjson. It then checks that keys that are not curve points give an invalid public key error,
 * and that parse_public_key trims, decodes and checks its input. The helpers hex and key_of turn
 * vector strings into bytes and keys, recording a test failure on bad hex instead of stopping.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include "support/temp_dir.h"
#include "zu/signature.h"

namespace zu {
namespace {

Bytes hex(std::string_view text) {
  auto bytes = decode_hex(text);
  EXPECT_TRUE(bytes.ok()) << text;
  // On a decode failure the empty result lets the vector run on and fail by itself.
  return bytes.ok() ? *bytes : Bytes{};
}

PublicKey key_of(std::string_view text) {
  const Bytes b = hex(text);
  PublicKey key{};
  // Copies at most 32 bytes, so a shorter input leaves the rest of the key zero.
  std::copy_n(b.begin(), std::min<std::size_t>(b.size(), 32), key.begin());
  return key;
}

TEST(Ed25519, EveryWycheproofVectorGivesItsExpectedResult) {
  simdjson::dom::parser parser;
  auto doc = parser.load(test::fixture("vectors/ed25519_wycheproof.json").string());
  ASSERT_FALSE(doc.error());
  int checked = 0;
  for (auto group : doc["testGroups"].get_array()) {
    const PublicKey key = key_of(group["publicKey"]["pk"].get_string().value());
    for (auto t : group["tests"].get_array()) {
      const bool valid = std::string_view(t["result"].get_string().value()) == "valid";
      const Bytes msg = hex(t["msg"].get_string().value());
      const Bytes sig = hex(t["sig"].get_string().value());
      const auto result = verify_ed25519(key, msg, sig);
      EXPECT_EQ(result.ok(), valid) << "tcId " << t["tcId"].get_int64().value();
      // The wording is checked only when an invalid vector is refused; an accepted invalid vector
      // has already failed above.
      if (!valid && !result.ok()) {
        EXPECT_EQ(result.error().render(), "invalid signature");
      }
      ++checked;
    }
  }
  // The count guards against a fixture that is cut short or parsed into fewer groups.
  EXPECT_EQ(checked, 151);
}

TEST(Ed25519, Rfc8032VectorsVerifyAndSignDeterministically) {
  simdjson::dom::parser parser;
  auto doc = parser.load(test::fixture("vectors/rfc8032_ed25519.json").string());
  ASSERT_FALSE(doc.error());
  for (auto v : doc.get_array()) {
    SigningSeed seed{};
    const Bytes s = hex(v["secret_key_hex"].get_string().value());
    std::copy(s.begin(), s.end(), seed.begin());
    const PublicKey key = key_of(v["public_key_hex"].get_string().value());
    const Bytes msg = hex(v["message_hex"].get_string().value());
    const Bytes sig = hex(v["signature_hex"].get_string().value());
    EXPECT_EQ(ed25519_public_key(seed), key);
    const Signature made = sign_ed25519(seed, msg);
    // Signing is deterministic, so the signature made from the seed must equal the stored one byte
    // for byte.
    EXPECT_EQ(Bytes(made.begin(), made.end()), sig);
    EXPECT_TRUE(verify_ed25519(key, msg, sig).ok());
  }
}

TEST(Ed25519, KeysThatAreNotPointsAreReportedAsInvalidPublicKeys) {
  // y = p (not reduced), y = 2 (no x exists), and y = 1 with the sign bit set (x = 0, sign 1).
  const std::string_view bad_keys[] = {
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "0200000000000000000000000000000000000000000000000000000000000000",
      "0100000000000000000000000000000000000000000000000000000000000080",
  };
  const Bytes sig(64, 0);
  for (const auto k : bad_keys) {
    const auto result = verify_ed25519(key_of(k), as_bytes("m"), sig);
    ASSERT_FALSE(result.ok()) << k;
    EXPECT_EQ(result.error().message(), "invalid public key") << k;
    // The chain has two entries, so the invalid public key message wraps a more specific cause.
    EXPECT_EQ(result.error().chain().size(), 2u) << k;
  }
  // The identity point (y = 1, sign 0) is a valid encoding; the signature then fails.
  EXPECT_EQ(verify_ed25519(key_of("0100000000000000000000000000000000000000000000000000000000000000"),
                           as_bytes("m"), sig)
                .error()
                .render(),
            "invalid signature");
}

TEST(ParsePublicKey, TrimsDecodesAndChecksLength) {
  const std::string good = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
  EXPECT_TRUE(parse_public_key(good).ok());
  EXPECT_TRUE(parse_public_key(" \n" + good + "\t").ok());
  // Multi-byte Unicode spaces are trimmed the same way as ASCII whitespace.
  EXPECT_TRUE(parse_public_key("\xC2\xA0" + good + "\xE3\x80\x80").ok());  // Unicode spaces

  struct Case {
    std::string text;
    std::string rendered;
  };
  std::string with_q = good;
  with_q[5] = 'q';
  const Case cases[] = {
      {"", "empty public key"},
      {"  \n ", "empty public key"},
      {with_q, "invalid public key hex: Invalid character 'q' at position 5"},
      {good.substr(1), "invalid public key hex: Odd number of digits"},
      {good.substr(2), "public key must be 32 bytes"},
  };
  for (const auto& c : cases) {
    auto key = parse_public_key(c.text);
    ASSERT_FALSE(key.ok()) << c.text;
    EXPECT_EQ(key.error().render(), c.rendered);
  }
}

}  // namespace
}  // namespace zu
