#include "zu/dev/loopback_certificates.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zu::dev {
namespace {

// Deleters that let unique_ptr release OpenSSL objects with their own free functions, so a throw
// part way through construction frees whatever was already made.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* c) const { X509_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

// Every OpenSSL failure in this file goes through here, so the constructor either finishes with
// all four objects or throws an exception whose message names the step that failed.
void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("loopback certificates: ") + what);
}

Pkey new_key() {
  // Uses the default library context and no property query; a failure gives null, which require
  // turns into an exception.
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  require(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Naming both issuer and subject lets values such as "hash" and "keyid:always" read the
  // subject's public key and the issuer's key identifier; with no config database, every value has
  // to be literal.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(ext != nullptr, "extension");
  // X509_add_ext stores its own copy of the extension, which is why the one built here is freed
  // afterwards.
  require(X509_add_ext(cert, ext, -1) == 1, "add extension");
  X509_EXTENSION_free(ext);
}

// Whether both halves of the certificate's ECDSA signature take the curve's
// full 32 bytes. About one signature in a hundred has a shorter r or s, which
// some verifiers mishandle: the one under wine intermittently rejected freshly
// made test certificates as badly signed. Signing is randomised, so signing
// again until both halves are full size costs little and takes that variable
// away; the result is an equally valid signature.
bool full_size_signature(const X509* cert) {
  const ASN1_BIT_STRING* bits = nullptr;
  // The signature is a DER-encoded pair (r, s) inside a bit string; a missing signature or a parse
  // failure returns false, and make_certificate then signs again.
  X509_get0_signature(&bits, nullptr, cert);
  if (bits == nullptr) return false;
  const unsigned char* der = ASN1_STRING_get0_data(bits);
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(d2i_ECDSA_SIG(nullptr, &der, ASN1_STRING_length(bits)),
                                                            &ECDSA_SIG_free);
  if (!sig) return false;
  // 32 bytes is the size of the P-256 group order; BN_num_bytes drops leading zero bytes, so an r
  // whose top byte is zero counts as 31 and fails the test.
  constexpr int curve_bytes = 32;
  return BN_num_bytes(ECDSA_SIG_get0_r(sig.get())) == curve_bytes &&
         BN_num_bytes(ECDSA_SIG_get0_s(sig.get())) == curve_bytes;
}

// A certificate for `subject_key`, valid from an hour ago for `validity`, signed by
// `issuer` (itself when null).
Cert make_certificate(std::chrono::hours validity, EVP_PKEY* subject_key, const char* common_name, long serial,
                      X509* issuer, EVP_PKEY* issuer_key, const std::vector<std::pair<int, const char*>>& extensions) {
  Cert cert(X509_new());
  require(cert != nullptr, "X509_new");
  // Version values start at zero, so 2 means X.509 v3, the first version that can carry
  // extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Backdating notBefore by an hour keeps the certificate valid on a machine whose clock runs a
  // little behind. With validity of 24 hours, notAfter is now plus 86400 seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validity.count()) * 3600);
  X509_set_pubkey(cert.get(), subject_key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("zupatch development"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  // With no issuer the certificate signs itself: its issuer name is its own subject, and
  // extensions are resolved against itself.
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // Extensions go in before signing, because the signature covers them.
  for (const auto& [nid, value] : extensions) add_extension(cert.get(), signer, nid, value);
  constexpr int attempts = 64;
  // Each X509_sign replaces the previous signature, and each attempt has about a 1 in 100 chance
  // of a short half, so running through all 64 attempts without success is negligible in practice.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    require(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "sign");
    if (full_size_signature(cert.get())) return cert;
  }
  throw std::runtime_error("loopback certificates: no full-size signature");
}

}  // namespace

// Keys is complete only in this file, which is why the destructor is defaulted here, where
// unique_ptr can delete it.
struct LoopbackCertificates::Keys {
  Pkey ca_key;
  Cert ca;
  Pkey server_key;
  Cert server;
};

LoopbackCertificates::LoopbackCertificates(std::chrono::hours validity) : keys_(std::make_unique<Keys>()) {
  keys_->ca_key = new_key();
  // Serial 1, self-signed with its own key, limited to signing certificates and CRLs.
  keys_->ca = make_certificate(validity, keys_->ca_key.get(), "zupatch development CA", 1, nullptr, keys_->ca_key.get(),
                               {{NID_basic_constraints, "critical,CA:TRUE"},
                                {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                {NID_subject_key_identifier, "hash"}});
  keys_->server_key = new_key();
  // Serial 2, signed with the CA key; the SAN carries the loopback IP and localhost, and the CN is
  // the IP.
  keys_->server =
      make_certificate(validity, keys_->server_key.get(), "127.0.0.1", 2, keys_->ca.get(), keys_->ca_key.get(),
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                        {NID_authority_key_identifier, "keyid:always"}});
}

LoopbackCertificates::~LoopbackCertificates() = default;

// The returned pointers stay owned by this object and are valid only while it lives.
X509* LoopbackCertificates::server_certificate() const { return keys_->server.get(); }
EVP_PKEY* LoopbackCertificates::server_key() const { return keys_->server_key.get(); }

namespace {

// Writes into a memory BIO and copies its bytes into a string before the BIO is freed, because
// BIO_get_mem_data only points into the BIO's own buffer.
template <class Write>
std::string to_pem(Write write) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  require(bio && write(bio.get()) == 1, "PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return {data, static_cast<std::size_t>(size)};
}

}  // namespace

std::string LoopbackCertificates::ca_pem() const {
  return to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, keys_->ca.get()); });
}

std::string LoopbackCertificates::server_certificate_pem() const {
  return to_pem([&](BIO* bio) { return PEM_write_bio_X509(bio, keys_->server.get()); });
}

// No cipher and no passphrase, so the key comes out as plain PEM.
std::string LoopbackCertificates::server_key_pem() const {
  return to_pem([&](BIO* bio) {
    return PEM_write_bio_PrivateKey(bio, keys_->server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace zu::dev
