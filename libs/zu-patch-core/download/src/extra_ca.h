// Certificates trusted besides the system store, read once from a PEM file
// when the client is built and added to every TLS context it creates.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zu/error.h"

using X509 = struct x509_st;

namespace zu {

class ExtraCertificates {
 public:
  // Every certificate of the PEM file; fails when there is none.
  static Result<ExtraCertificates> load(const std::string& pem_file);

  [[nodiscard]] bool empty() const { return certificates_.empty(); }
  // Adds the certificates to the trust store of an OpenSSL SSL_CTX.
  void add_to(void* ssl_ctx) const;

 private:
  struct Free {
    void operator()(X509* cert) const;
  };
  std::vector<std::unique_ptr<X509, Free>> certificates_;
};

}  // namespace zu
