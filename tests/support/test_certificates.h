// A throwaway certificate authority and a server certificate for 127.0.0.1
// and localhost, made in memory with OpenSSL for one test server.
#pragma once

#include <memory>
#include <string>

using X509 = struct x509_st;
using EVP_PKEY = struct evp_pkey_st;

namespace zu::test {

class TestCertificates {
 public:
  TestCertificates();
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  [[nodiscard]] X509* server_certificate() const;
  [[nodiscard]] EVP_PKEY* server_key() const;
  // The authority's certificate in PEM form, for the client's trust store.
  [[nodiscard]] std::string ca_pem() const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace zu::test
