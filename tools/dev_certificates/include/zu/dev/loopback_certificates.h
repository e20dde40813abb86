// A throwaway certificate authority and a server certificate for 127.0.0.1
// and localhost, made in memory with OpenSSL, for development servers and
// tests. Clients trust the authority through its PEM file.
#pragma once

#include <chrono>
#include <memory>
#include <string>

using X509 = struct x509_st;
using EVP_PKEY = struct evp_pkey_st;

namespace zu::dev {

class LoopbackCertificates {
 public:
  // Valid from an hour ago for `validity`. Throws std::runtime_error when
  // OpenSSL fails.
  explicit LoopbackCertificates(std::chrono::hours validity = std::chrono::hours(24));
  ~LoopbackCertificates();
  LoopbackCertificates(const LoopbackCertificates&) = delete;
  LoopbackCertificates& operator=(const LoopbackCertificates&) = delete;

  [[nodiscard]] X509* server_certificate() const;
  [[nodiscard]] EVP_PKEY* server_key() const;
  // The authority's certificate in PEM form, for the client's trust store.
  [[nodiscard]] std::string ca_pem() const;
  // The server's certificate and private key in PEM form.
  [[nodiscard]] std::string server_certificate_pem() const;
  [[nodiscard]] std::string server_key_pem() const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace zu::dev
