/*
 * Turns hex text into Ed25519 keys and signatures, checks a key's point encoding with OpenSSL big
 * numbers, and leaves verification and signing to OpenSSL's EVP Ed25519. verify_ed25519 runs
 * decode_ed25519_point first, so a bad key gets its own message before OpenSSL sees it. Each
 * OpenSSL object is owned by a unique_ptr with its matching free function, so early returns and
 * throws release it. Signing and key derivation throw instead of returning a Status.
 */
#include "zu/signature.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "zu/platform/utf8.h"

namespace zu {
namespace {

struct BnDeleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn bn_dec(const char* text) {
  BIGNUM* b = nullptr;
  // BN_dec2bn returns the number of digits read, and 0 on failure.
  if (BN_dec2bn(&b, text) == 0) throw std::runtime_error("BN_dec2bn");
  return Bn(b);
}

Bn bn_new() { return Bn(BN_new()); }

// ASCII white space and the Unicode spaces that can appear in pasted text.
bool is_space(char32_t c) {
  switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\f':
    case U'\v':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    // U+2000 to U+200A are the typographic spaces; the zero-width U+200B lies outside this range
    // and is kept.
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

// Trims white space (is_space) from both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not a space
  bool leading = true;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = platform::decode_utf8_at(s, i);
    // An invalid UTF-8 sequence never counts as space, so it stays in the result and the hex
    // decoder refuses it.
    const bool space = c.valid && is_space(c.code);
    if (leading && space) begin = i + c.length;
    if (!space) {
      leading = false;
      end = i + c.length;
    }
    i += c.length;
  }
  // Example: "  ab " gives begin 2 and end 4, so the result is "ab". Text of spaces only leaves
  // leading set and yields an empty view.
  return leading ? std::string_view{} : s.substr(begin, end - begin);
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  text = trim_unicode_space(text);
  if (text.empty()) return Error("empty public key");
  auto bytes = decode_hex(text);
  if (!bytes.ok()) return std::move(bytes).error().context("invalid public key hex");
  if (bytes->size() != 32) return Error("public key must be 32 bytes");
  PublicKey key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

Result<Signature> parse_signature_hex(std::string_view text) {
  // Unlike the key, empty text is not refused here; decode_hex's result decides.
  auto bytes = decode_hex(trim_unicode_space(text));
  if (!bytes.ok()) return std::move(bytes).error().context("invalid signature hex");
  if (bytes->size() != 64) return Error("signature must be 64 bytes");
  Signature signature{};
  std::copy(bytes->begin(), bytes->end(), signature.begin());
  return signature;
}

Status decode_ed25519_point(const PublicKey& key) {
  // Decoding of RFC 8032, section 5.1.3: y < p, and x^2 = (y^2 - 1) / (d y^2 + 1)
  // must have a root, with x = 0 only when the sign bit is clear.
  std::array<std::uint8_t, 32> big_endian{};
  // The encoding is little-endian with the sign of x in the top bit of the last byte. Reversing
  // puts that bit first for BN_bin2bn, and masking it leaves y alone.
  std::reverse_copy(key.begin(), key.end(), big_endian.begin());
  const bool x_sign = (big_endian[0] & 0x80) != 0;
  big_endian[0] &= 0x7F;

  std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
  // The p and d of the formula above, given as decimal text.
  const Bn p = bn_dec("57896044618658097711785492504343953926634992332820282019728792003956564819949");
  const Bn d = bn_dec("37095705934669439343138083508754565189542113879843219016388785533085940283555");
  Bn y(BN_bin2bn(big_endian.data(), static_cast<int>(big_endian.size()), nullptr));
  // A y of p or more is a non-canonical encoding and is refused.
  if (BN_cmp(y.get(), p.get()) >= 0) return Error("y coordinate out of range").context("invalid public key");

  Bn y2 = bn_new(), u = bn_new(), v = bn_new(), one = bn_new();
  BN_one(one.get());
  BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
  // u = y^2 - 1 and v = d y^2 + 1, both mod p.
  BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get());
  BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get());
  BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get());
  // x^2 = u / v: a root exists when (u/v)^((p-1)/2) is 0 or 1 (Euler's criterion).
  Bn v_inv = bn_new(), x2 = bn_new(), exponent = bn_new(), legendre = bn_new();
  BN_mod_inverse(v_inv.get(), v.get(), p.get(), ctx.get());
  BN_mod_mul(x2.get(), u.get(), v_inv.get(), p.get(), ctx.get());
  BN_sub(exponent.get(), p.get(), one.get());
  BN_rshift1(exponent.get(), exponent.get());
  BN_mod_exp(legendre.get(), x2.get(), exponent.get(), p.get(), ctx.get());
  // x^2 = 0 is tested before the criterion, whose result for zero is 0 rather than 1. Such a point
  // only has x = 0, so its sign bit must be clear.
  if (BN_is_zero(x2.get())) {
    if (x_sign) return Error("x is zero but the sign bit is set").context("invalid public key");
    return ok();
  }
  if (!BN_is_one(legendre.get())) return Error("point is not on the curve").context("invalid public key");
  return ok();
}

Status verify_ed25519(const PublicKey& key, ByteView message, ByteView signature) {
  ZU_TRY(decode_ed25519_point(key));
  // Checked before OpenSSL, so a wrong length fails with the same message as a signature that does
  // not verify.
  if (signature.size() != 64) return Error("invalid signature");
  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  if (!pkey) return Error("cannot load the key").context("invalid public key");
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> md(EVP_MD_CTX_new());
  // OpenSSL's verifier requires S below the group order and compares the
  // recomputed R with the signature's R by encoding.
  if (!md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestVerify(md.get(), signature.data(), signature.size(), message.data(), message.size()) != 1) {
    return Error("invalid signature");
  }
  return ok();
}

PublicKey ed25519_public_key(const SigningSeed& seed) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  PublicKey out{};
  // len is in/out: the buffer's size going in, and the key's length coming back.
  std::size_t len = out.size();
  if (!pkey || EVP_PKEY_get_raw_public_key(pkey.get(), out.data(), &len) != 1) {
    throw std::runtime_error("OpenSSL could not derive an Ed25519 public key");
  }
  return out;
}

Signature sign_ed25519(const SigningSeed& seed, ByteView message) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> md(EVP_MD_CTX_new());
  Signature out{};
  // Ed25519 signing is deterministic: the same seed and message always give the same 64 bytes.
  std::size_t len = out.size();
  if (!pkey || !md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(md.get(), out.data(), &len, message.data(), message.size()) != 1) {
    throw std::runtime_error("OpenSSL could not sign with Ed25519");
  }
  return out;
}

}  // namespace zu
