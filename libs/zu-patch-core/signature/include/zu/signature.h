// Ed25519 as the manifest and the bundles use it: RFC 8032 verification with
// a canonical S and R compared by its encoding, and signing for the tool.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;
using SigningSeed = std::array<std::uint8_t, 32>;

// 64 hex digits (either case, surrounding white space ignored) -> 32 bytes.
// Errors: "empty public key", "invalid public key hex" over the decoder's
// message, "public key must be 32 bytes".
Result<PublicKey> parse_public_key(std::string_view text);

// 128 hex digits (either case, surrounding white space ignored) -> 64 bytes.
// Errors: "invalid signature hex" over the decoder's message, "signature must
// be 64 bytes".
Result<Signature> parse_signature_hex(std::string_view text);

// Whether 32 bytes are a valid encoding of a curve point (RFC 8032 decoding).
Status decode_ed25519_point(const PublicKey& key);

// Fails with "invalid public key" over the decoder's message when the key is
// not a point, and with "invalid signature" when the signature (which must be
// 64 bytes) does not verify.
Status verify_ed25519(const PublicKey& key, ByteView message, ByteView signature);

PublicKey ed25519_public_key(const SigningSeed& seed);
Signature sign_ed25519(const SigningSeed& seed, ByteView message);

}  // namespace zu
