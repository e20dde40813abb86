#include "zu/signature.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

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
  if (BN_dec2bn(&b, text) == 0) throw std::runtime_error("BN_dec2bn");
  return Bn(b);
}

Bn bn_new() { return Bn(BN_new()); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Trims ASCII white space and the Unicode spaces that can appear in pasted
// text (U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000).
std::string_view trim_unicode_space(std::string_view s) {
  auto space_len_at_front = [](std::string_view t) -> std::size_t {
    if (t.empty()) return 0;
    if (is_blank(t[0])) return 1;
    const auto b = [&](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
    if (b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
    if (b(0) == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) return 3;
    if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
    if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
    return 0;
  };
  auto space_len_at_back = [](std::string_view t) -> std::size_t {
    if (t.empty()) return 0;
    if (is_blank(t.back())) return 1;
    const auto b = [&](std::size_t from_end) {
      return from_end < t.size() ? static_cast<unsigned char>(t[t.size() - 1 - from_end]) : 0u;
    };
    if (b(1) == 0xC2 && (b(0) == 0x85 || b(0) == 0xA0)) return 2;
    if (b(2) == 0xE1 && b(1) == 0x9A && b(0) == 0x80) return 3;
    if (b(2) == 0xE2 && b(1) == 0x80 && ((b(0) >= 0x80 && b(0) <= 0x8A) || b(0) == 0xA8 || b(0) == 0xA9 || b(0) == 0xAF)) return 3;
    if (b(2) == 0xE2 && b(1) == 0x81 && b(0) == 0x9F) return 3;
    if (b(2) == 0xE3 && b(1) == 0x80 && b(0) == 0x80) return 3;
    return 0;
  };
  while (std::size_t n = space_len_at_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_len_at_back(s)) s.remove_suffix(n);
  return s;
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
  std::reverse_copy(key.begin(), key.end(), big_endian.begin());
  const bool x_sign = (big_endian[0] & 0x80) != 0;
  big_endian[0] &= 0x7F;

  std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
  const Bn p = bn_dec("57896044618658097711785492504343953926634992332820282019728792003956564819949");
  const Bn d = bn_dec("37095705934669439343138083508754565189542113879843219016388785533085940283555");
  Bn y(BN_bin2bn(big_endian.data(), static_cast<int>(big_endian.size()), nullptr));
  if (BN_cmp(y.get(), p.get()) >= 0) return Error("y coordinate out of range").context("invalid public key");

  Bn y2 = bn_new(), u = bn_new(), v = bn_new(), one = bn_new();
  BN_one(one.get());
  BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get());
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
  if (BN_is_zero(x2.get())) {
    if (x_sign) return Error("x is zero but the sign bit is set").context("invalid public key");
    return ok();
  }
  if (!BN_is_one(legendre.get())) return Error("point is not on the curve").context("invalid public key");
  return ok();
}

Status verify_ed25519(const PublicKey& key, ByteView message, ByteView signature) {
  ZU_TRY(decode_ed25519_point(key));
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
  std::size_t len = out.size();
  if (!pkey || !md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
      EVP_DigestSign(md.get(), out.data(), &len, message.data(), message.size()) != 1) {
    throw std::runtime_error("OpenSSL could not sign with Ed25519");
  }
  return out;
}

}  // namespace zu
