// HTTPS access for the patch engine: one client per task on top of libcurl
// with OpenSSL, and the URL check that guards every manifest and download URL.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zu/error.h"
#include "zu/hash.h"

namespace zu {

namespace detail {
struct PoolAccess;
}

// "CobaltReachPatcher/0.1.1": the application's name and the launcher version.
std::string default_user_agent();

// What a request may take before it is given up. A server that accepts the
// connection and then sends nothing, or a trickle, must not hold a task for
// ever; the figures leave room for a slow but working line (a 1 KiB/s modem
// link still passes) and end a dead one within half a minute.
struct NetworkLimits {
  // Name lookup, TCP and TLS handshakes together.
  std::chrono::milliseconds connect_timeout{30000};
  // The transfer ends with an error when fewer than `low_speed_bytes` per
  // second arrive during `low_speed_time` in a row.
  long low_speed_bytes = 1024;
  std::chrono::seconds low_speed_time{30};
  // The whole request, redirects included; zero for no limit (downloads of
  // any size on any line).
  std::chrono::milliseconds total_timeout{0};
};

class TransferPool;

struct HttpClientOptions {
  std::string user_agent = default_user_agent();
  // PEM certificates trusted besides the system store (test and demo builds;
  // empty in production). Never taken from the runtime environment: libcurl
  // loads its compiled-in CA bundle and folder itself and reads none of
  // CURL_CA_BUNDLE, SSL_CERT_FILE or SSL_CERT_DIR (a test holds it to that).
  std::string extra_ca_file;
  NetworkLimits limits{};
  // Asked at least once a second while a request runs, also when nothing
  // arrives; answering true ends the request with "descarga cancelada"
  // (kind `cancelled`). Must be cheap and thread-safe to read.
  std::function<bool()> cancelled{};
  // The pool whose thread runs this client's requests, shared with other
  // clients so their transfers share connections; null: each request runs
  // on the calling thread.
  std::shared_ptr<TransferPool> pool{};
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Receives one streamed response: on the thread that made the request, or,
// for a client in a TransferPool, on the pool's thread while that caller waits.
class ResponseReceiver {
 public:
  virtual ~ResponseReceiver() = default;
  // Called once, when the headers of the final response (after redirects) are
  // complete and before any body byte, also for an empty body. `length` is
  // the announced body length when it is exact (a Content-Length for a body
  // that is not transformed).
  virtual Status on_response(long status, std::optional<std::uint64_t> length) = 0;
  // Called for every non-empty piece of the body, in order.
  virtual Status on_body(ByteView chunk) = 0;
  // Called for each header of the final response (name as sent, value
  // without surrounding blanks), just before on_response.
  virtual void on_header(std::string_view /*name*/, std::string_view /*value*/) {}
};

// The context put over a transport failure, by the phase it happened in.
struct TransferContexts {
  std::string_view request;  // before the final response's headers were complete
  std::string_view body;     // while the body was arriving
};

// One task's HTTP client. It owns a libcurl handle and its connection cache,
// so consecutive requests reuse connections. Use it on one thread at a time.
//
// Settings: the User-Agent of the options, "Accept: */*", the system trust
// store plus the extra CA file, the network limits and cancel question of the
// options, HTTP and HTTPS only, and at most 10 redirects, each of them to an
// https URL. Proxies: the first of the variables https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY (no_proxy lists hosts reached directly), and when none
// names one, the user's system proxy settings (Windows). Credentials in the
// proxy's URL (percent-decoded) answer its challenge; without them the
// Windows build offers the logged-in user's own (NTLM, Negotiate). A proxy
// that still answers 407 fails the request with kind `proxy_auth`, naming
// the proxy by host and port only. A proxy URL that cannot be read fails
// build_http_client.
class HttpClient {
 public:
  HttpClient(HttpClient&& other) noexcept;
  HttpClient& operator=(HttpClient&& other) noexcept;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // Sends a GET and streams the response to `receiver`. An error returned by
  // the receiver ends the transfer and is returned unchanged; a transport
  // failure is the library's message under the context of its phase.
  // `headers` ("Name: value") are sent with this request only, after the
  // client's own.
  Status stream(std::string_view url, ResponseReceiver& receiver, const TransferContexts& contexts,
                std::span<const std::string> headers = {});

  // Sends a GET and reads the whole body into memory, whatever the status.
  // Transport failures: "http request" or "read body" over the library's
  // message. A body (announced or received) longer than `max_body` bytes fails
  // with "respuesta demasiado grande (más de {max_body} bytes)".
  Result<HttpResponse> get(std::string_view url, std::uint64_t max_body);

  [[nodiscard]] const std::string& user_agent() const;

  struct Impl;  // the libcurl handle and its settings

 private:
  explicit HttpClient(std::unique_ptr<Impl> impl);
  friend Result<HttpClient> build_http_client(const HttpClientOptions& options);
  std::unique_ptr<Impl> impl_;
};

// Runs the requests of several HttpClients (each used on its own thread) on
// one libcurl multi handle and one thread of its own. The transfers share
// the multi handle's connections: to a server that offers HTTP/2 they are
// multiplexed over one connection, otherwise each has a connection of its
// own, kept for the next request. Every client keeps its own settings,
// limits and cancel question. Shared by the clients built with it; its
// thread ends with the last of them.
class TransferPool {
 public:
  TransferPool(const TransferPool&) = delete;
  TransferPool& operator=(const TransferPool&) = delete;
  ~TransferPool();

  struct Impl;  // the multi handle and its thread

 private:
  explicit TransferPool(std::unique_ptr<Impl> impl);
  friend Result<std::shared_ptr<TransferPool>> make_transfer_pool();
  friend struct detail::PoolAccess;
  std::unique_ptr<Impl> impl_;
};

// Fails with "build transfer pool" when libcurl cannot make a multi handle.
Result<std::shared_ptr<TransferPool>> make_transfer_pool();

// Fails with "build http client" over the library's error (for example an
// extra CA file that holds no certificate).
Result<HttpClient> build_http_client(const HttpClientOptions& options = {});

// The options of a task's client: the default User-Agent and the configured
// extra CA file (empty: none). Usage:
// build_http_client(http_client_options(inputs.extra_ca_file)).
HttpClientOptions http_client_options(std::string_view extra_ca_file);

// Succeeds for an absolute https URL that libcurl requests exactly as
// checked. Errors: "URL inválida: {url}" over the parser's message, or over
// "blanks, control characters and backslashes are not allowed in a URL" (a
// browser would drop or rewrite them, libcurl would not: the check and the
// request would disagree); "solo se permiten URLs HTTPS: {url}".
Status require_https(std::string_view url);

}  // namespace zu
