/*
 * Reads every PEM certificate of a file into owned X509 handles and adds them to an OpenSSL
 * SSL_CTX's trust store. Both steps empty OpenSSL's error queue, so no leftover error reaches a
 * later OpenSSL call.
 */
#include "extra_ca.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace zu {
namespace {

// Takes the oldest queued error and then empties the queue; an empty queue gives "unknown error".
std::string openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256] = {};
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

void ExtraCertificates::Free::operator()(X509* cert) const { X509_free(cert); }

Result<ExtraCertificates> ExtraCertificates::load(const std::string& pem_file) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(pem_file.c_str(), "r"), &BIO_free);
  if (!bio) return Error(openssl_error()).context(fmt::format("read CA file {}", pem_file));
  ExtraCertificates out;
  // Reading stops at the first block that does not parse as a certificate, so a bad block ends the
  // list rather than failing the load.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    out.certificates_.emplace_back(cert);
  }
  ERR_clear_error();  // the end of the file reads as an error
  if (out.certificates_.empty()) return Error(fmt::format("no certificate in CA file {}", pem_file));
  return out;
}

void ExtraCertificates::add_to(void* ssl_ctx) const {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  for (const auto& cert : certificates_) {
    X509_STORE_add_cert(store, cert.get());  // a certificate already present is not an error for us
  }
  ERR_clear_error();
}

}  // namespace zu
