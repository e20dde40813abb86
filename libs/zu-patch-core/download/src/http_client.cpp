#include <curl/curl.h>
#include <fmt/format.h>

#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "extra_ca.h"
#include "proxy_rules.h"
#include "transfer_pool.h"
#include "zu/build_config.h"
#include "zu/download.h"
#include "zu/http.h"
#include "zu/log.h"

namespace zu {

void detail::init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

constexpr long max_redirects = 10;
constexpr std::string_view proxy_log_target = "zu_patch_core::download";
// Large reads keep the number of write calls per file low.
constexpr long receive_buffer_bytes = 256 * 1024;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

std::string trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The state of one request, reached from libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  ResponseReceiver* receiver = nullptr;
  std::optional<Error> receiver_error;
  const std::function<bool()>* cancelled = nullptr;
  bool block_has_location = false;                                 // the header block being read names a Location
  bool started = false;                                            // the final response's headers are complete
  bool cancel_seen = false;                                        // the cancel question answered true
  std::vector<std::pair<std::string, std::string>> block_headers;  // of the header block being read

  // Hands the final response's status and length to the receiver.
  bool start_response() {
    started = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> total;
    if (length >= 0) total = static_cast<std::uint64_t>(length);
    for (const auto& [name, value] : block_headers) receiver->on_header(name, value);
    auto result = receiver->on_response(status, total);
    if (!result.ok()) receiver_error = std::move(result).error();
    return !receiver_error;
  }
};

// Finds the end of the final response's header block: libcurl hands every
// block (interim 1xx answers and redirects included) to this callback.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (t.started) return length;  // trailers
  if (line.starts_with("HTTP/")) {
    t.block_has_location = false;
    t.block_headers.clear();
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    const bool interim = status < 200;
    const bool followed = status >= 300 && status < 400 && t.block_has_location;
    if (!interim && !followed && !t.start_response()) return 0;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    if (starts_with_ignoring_case(line, "location:")) t.block_has_location = true;
    t.block_headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!t.started && !t.start_response()) return CURL_WRITEFUNC_ERROR;
  if (length == 0) return 0;
  auto result = t.receiver->on_body({reinterpret_cast<const std::uint8_t*>(data), length});
  if (!result.ok()) {
    t.receiver_error = std::move(result).error();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// libcurl calls this many times a second while data flows and about once a
// second while it waits (connecting, or a server that sends nothing), so the
// cancel question is asked here rather than only between body pieces.
int on_progress(void* user, curl_off_t /*dltotal*/, curl_off_t /*dlnow*/, curl_off_t /*ultotal*/,
                curl_off_t /*ulnow*/) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.cancelled != nullptr && *t.cancelled && (*t.cancelled)()) {
    t.cancel_seen = true;
    return 1;
  }
  return 0;
}

Error body_too_large(std::uint64_t max_body) {
  return Error(fmt::format("respuesta demasiado grande (más de {} bytes)", max_body));
}

// Collects a whole body in memory, up to a limit.
class MemoryReceiver final : public ResponseReceiver {
 public:
  MemoryReceiver(HttpResponse& out, std::uint64_t max_body) : out_(out), max_body_(max_body) {}
  Status on_response(long status, std::optional<std::uint64_t> length) override {
    out_.status = status;
    if (length && *length > max_body_) return body_too_large(max_body_);
    return ok();
  }
  Status on_body(ByteView chunk) override {
    if (chunk.size() > max_body_ - out_.body.size()) return body_too_large(max_body_);
    out_.body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return ok();
  }

 private:
  HttpResponse& out_;
  std::uint64_t max_body_;
};

}  // namespace

struct HttpClient::Impl {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  ExtraCertificates extra_cas;
  std::string extra_ca_file;  // the PEM file extra_cas was read from
  std::string user_agent;
  NetworkLimits limits;
  std::function<bool()> cancelled;
  // The proxy chosen from the environment or the system settings; none:
  // libcurl connects directly.
  std::optional<detail::ProxyEndpoint> proxy;
  std::string proxy_url;                // without the credentials
  std::optional<std::string> no_proxy;  // the system's bypass list; none: libcurl reads no_proxy itself
  std::shared_ptr<TransferPool> pool;   // null: requests run on the caller's thread
  char error_buffer[CURL_ERROR_SIZE] = {};

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (curl != nullptr) curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
  }

  [[nodiscard]] std::string failure_text(CURLcode code) const {
    if (error_buffer[0] != '\0') return error_buffer;
    return curl_easy_strerror(code);
  }
};

namespace {

// libcurl calls this after it loaded the system trust store into the TLS
// context; the extra certificates are added to that store.
CURLcode add_extra_certificates(CURL* /*curl*/, void* ssl_ctx, void* user) {
  static_cast<const ExtraCertificates*>(user)->add_to(ssl_ctx);
  return CURLE_OK;
}

// Whether libcurl's TLS back end is OpenSSL, the only one whose context
// takes the extra certificates beside the system store.
bool tls_backend_is_openssl() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && info->ssl_version != nullptr && std::string_view(info->ssl_version).starts_with("OpenSSL");
}

// The credentials go to libcurl apart from the proxy's URL, so the URL it
// may put in its own messages never holds them.
template <class Set>
void configure_proxy(const HttpClient::Impl& impl, const Set& set) {
  set(CURLOPT_PROXY, impl.proxy_url.c_str());
  if (impl.no_proxy) set(CURLOPT_NOPROXY, impl.no_proxy->c_str());
  if (impl.proxy->has_credentials()) {
    set(CURLOPT_PROXYUSERNAME, impl.proxy->user->c_str());
    set(CURLOPT_PROXYPASSWORD, impl.proxy->password ? impl.proxy->password->c_str() : "");
    // The strongest scheme the proxy offers; Basic only when it offers nothing else.
    set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
  } else {
#ifdef _WIN32
    // Empty credentials with NTLM or Negotiate: SSPI answers the proxy's
    // challenge with the logged-in user's own, as an office proxy expects.
    set(CURLOPT_PROXYUSERNAME, "");
    set(CURLOPT_PROXYPASSWORD, "");
    set(CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE));
#endif
  }
}

Status configure(HttpClient::Impl& impl) {
  CURL* c = impl.curl;
  CURLcode code = CURLE_OK;
  const auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(c, option, value);
  };
  set(CURLOPT_ERRORBUFFER, impl.error_buffer);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_USERAGENT, impl.user_agent.c_str());
  set(CURLOPT_HTTPHEADER, impl.headers);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, max_redirects);
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_BUFFERSIZE, receive_buffer_bytes);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &on_progress);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(impl.limits.connect_timeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, impl.limits.low_speed_bytes);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(impl.limits.low_speed_time.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(impl.limits.total_timeout.count()));
  // In a pool, a new transfer to a server being connected to waits to learn
  // whether it can share that connection (HTTP/2) instead of opening its own.
  if (impl.pool) set(CURLOPT_PIPEWAIT, 1L);
#ifdef _WIN32
  // On Windows the system trust store is the certificate store of the OS.
  set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
  if (impl.proxy) configure_proxy(impl, set);
  if (!impl.extra_cas.empty()) {
    if (tls_backend_is_openssl()) {
      set(CURLOPT_SSL_CTX_FUNCTION, &add_extra_certificates);
      set(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&impl.extra_cas));
    } else {
      // Other back ends (Schannel on Windows) refuse a context callback but
      // take the CA file itself, which then replaces the system store.
      set(CURLOPT_CAINFO, impl.extra_ca_file.c_str());
    }
  }
  if (code != CURLE_OK) return Error(curl_easy_strerror(code));
  return ok();
}

// Whether the proxy answered the tunnel's CONNECT with 407.
bool proxy_refused_us(CURL* curl) {
  long connect_status = 0;
  return curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connect_status) == CURLE_OK && connect_status == 407;
}

// The proxy of the environment, else that of the system settings. A proxy
// that is named but cannot be read fails the client rather than being
// skipped: a direct connection is not what the user set up.
Status choose_proxy(HttpClient::Impl& impl) {
  std::string proxy_text;
  std::string source;
  if (auto named = platform::environment_https_proxy()) {
    proxy_text = std::move(named->text);
    source = named->variable;
  } else if (const auto system = platform::system_proxy()) {
    if (auto curl_form = detail::curl_proxy_for_https(*system)) {
      proxy_text = std::move(curl_form->proxy);
      impl.no_proxy = std::move(curl_form->no_proxy);
      source = "la configuración del sistema";
    }
  }
  if (proxy_text.empty()) return ok();
  auto endpoint = detail::parse_proxy_url(proxy_text);
  if (!endpoint.ok()) return std::move(endpoint).error().context(fmt::format("proxy de {}", source));
  impl.proxy = std::move(endpoint).value();
  impl.proxy_url = impl.proxy->url_without_credentials();
  log::get(proxy_log_target)
      ->debug("proxy {} ({}){}", impl.proxy->address(), source,
              impl.proxy->has_credentials() ? ", con credenciales" : "");
  return ok();
}

}  // namespace

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&& other) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&& other) noexcept = default;
HttpClient::~HttpClient() = default;

const std::string& HttpClient::user_agent() const { return impl_->user_agent; }

Status HttpClient::stream(std::string_view url, ResponseReceiver& receiver, const TransferContexts& contexts,
                          std::span<const std::string> headers) {
  Transfer transfer;
  transfer.curl = impl_->curl;
  transfer.receiver = &receiver;
  transfer.cancelled = &impl_->cancelled;
  impl_->error_buffer[0] = '\0';

  const std::string url_text(url);
  curl_easy_setopt(impl_->curl, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(impl_->curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(impl_->curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(impl_->curl, CURLOPT_XFERINFODATA, &transfer);
  // This request's headers: the client's own, then the caller's.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> request_headers(nullptr, &curl_slist_free_all);
  const auto append = [&request_headers](const char* text) {
    curl_slist* head = curl_slist_append(request_headers.get(), text);  // null: the list is unchanged
    if (head == nullptr) return false;
    (void)request_headers.release();
    request_headers.reset(head);
    return true;
  };
  if (!headers.empty()) {
    bool appended = true;
    for (const curl_slist* h = impl_->headers; h != nullptr && appended; h = h->next) appended = append(h->data);
    for (const auto& h : headers) appended = appended && append(h.c_str());
    if (!appended) return Error("out of memory").context(std::string(contexts.request));
    curl_easy_setopt(impl_->curl, CURLOPT_HTTPHEADER, request_headers.get());
  }
  CURLcode code = CURLE_OK;
  if (impl_->pool) {
    const auto outcome = detail::run_in_pool(*impl_->pool, impl_->curl, impl_->cancelled);
    code = outcome.code;
    transfer.cancel_seen = transfer.cancel_seen || outcome.cancelled;
  } else {
    code = curl_easy_perform(impl_->curl);
  }
  if (request_headers) curl_easy_setopt(impl_->curl, CURLOPT_HTTPHEADER, impl_->headers);
  curl_easy_setopt(impl_->curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(impl_->curl, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(impl_->curl, CURLOPT_XFERINFODATA, nullptr);

  if (transfer.receiver_error) return std::move(*transfer.receiver_error);
  if (transfer.cancel_seen) return download_cancelled();
  if (code != CURLE_OK && proxy_refused_us(impl_->curl)) {
    return detail::proxy_auth_error(impl_->proxy ? std::optional(impl_->proxy->address()) : std::nullopt,
                                    impl_->proxy && impl_->proxy->has_credentials())
        .context(std::string(contexts.request));
  }
  if (code != CURLE_OK) {
    return Error(impl_->failure_text(code)).context(std::string(transfer.started ? contexts.body : contexts.request));
  }
  if (!transfer.started && !transfer.start_response()) return std::move(*transfer.receiver_error);
  return ok();
}

Result<HttpResponse> HttpClient::get(std::string_view url, std::uint64_t max_body) {
  HttpResponse response;
  MemoryReceiver receiver(response, max_body);
  ZU_TRY(stream(url, receiver, {.request = "http request", .body = "read body"}));
  return response;
}

std::string default_user_agent() { return fmt::format("{}/{}", log::app_target, launcher_version()); }

Result<HttpClient> build_http_client(const HttpClientOptions& options) {
  detail::init_curl_once();
  auto impl = std::make_unique<HttpClient::Impl>();
  impl->user_agent = options.user_agent;
  impl->limits = options.limits;
  ZU_TRY(choose_proxy(*impl).context("build http client"));
  impl->cancelled = options.cancelled;
  impl->pool = options.pool;
  if (!options.extra_ca_file.empty()) {
    auto loaded = ExtraCertificates::load(options.extra_ca_file);
    if (!loaded.ok()) return std::move(loaded).error().context("build http client");
    impl->extra_cas = std::move(loaded).value();
    impl->extra_ca_file = options.extra_ca_file;
  }
  impl->curl = curl_easy_init();
  if (impl->curl == nullptr) return Error("curl_easy_init failed").context("build http client");
  impl->headers = curl_slist_append(nullptr, "Accept: */*");
  if (impl->headers == nullptr) return Error("out of memory").context("build http client");
  ZU_TRY(configure(*impl).context("build http client"));
  return HttpClient(std::move(impl));
}

HttpClientOptions http_client_options(std::string_view extra_ca_file) {
  HttpClientOptions options;
  options.extra_ca_file = std::string(extra_ca_file);
  return options;
}

}  // namespace zu
