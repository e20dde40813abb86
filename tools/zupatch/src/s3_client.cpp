/*
 * Uploads, fetches, lists and deletes objects in an S3-compatible store through libcurl, which
 * signs each request with AWS Signature Version 4. S3Client owns an Impl holding the location, the
 * credentials and one reusable curl handle. Each public call builds a URL, runs Impl::perform,
 * which resets the handle and reads the answer into Impl::body, and then judges the status with
 * expect_success. The handle, body and status are shared, so one client carries one request at a
 * time, and last_status reflects only the latest one. Uploads are hashed from disk once for the
 * signature, then read again piece by piece as libcurl asks.
 */
#include "s3_client.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <mutex>

#include "zu/hash.h"
#include "zu/platform/file.h"

namespace zupatch {
namespace {

// Large enough for any error or listing answer; an object body is read
// with its own limit.
constexpr std::uint64_t answer_limit = 4 * 1024 * 1024;

// curl_global_init must run once before other libcurl use; call_once keeps it to a single run even
// when several threads make clients or check endpoints at once.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// These deleters let unique_ptr free libcurl's URL handles, returned strings and header lists on
// every return path.
struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
  void operator()(char* s) const { curl_free(s); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Returns one part of a parsed URL as an owned string, or nullopt when libcurl reports the part
// absent or unreadable; libcurl's own copy is freed on return.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, CurlStringDeleter> owned(raw);
  return std::string(raw);
}

// SHA-256 of no bytes: the payload hash of a request without a body.
constexpr std::string_view empty_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Pieces of an upload read from the disk at a time.
constexpr std::size_t piece_bytes = 256 * 1024;

struct EvpContextDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The SHA-256 of the file's first `size` bytes, which the signature covers
// (x-amz-content-sha256): the store checks the body against it.
zu::Result<std::string> file_sha256_hex(const zu::platform::File& file, std::uint64_t size) {
  // Streams the file in pieces of piece_bytes, so memory use stays the same whatever the file
  // size; for example, a 600 KiB file is read as 256, 256 and 88 KiB.
  std::unique_ptr<EVP_MD_CTX, EvpContextDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return zu::Error("SHA-256 unavailable");
  std::vector<std::byte> piece(piece_bytes);
  for (std::uint64_t at = 0; at < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - at));
    if (const auto ec = file.read_exact_at(at, {piece.data(), n})) return zu::Error(ec.message());
    EVP_DigestUpdate(ctx.get(), piece.data(), n);
    at += n;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  // Only `length` bytes of the digest buffer are encoded, which is 32 bytes for SHA-256, giving 64
  // hex digits.
  return zu::to_hex({digest.data(), length});
}

// The body of a PUT, read from the file as libcurl asks for it.
struct UploadBody {
  const zu::platform::File* file = nullptr;
  std::uint64_t size = 0;
  // Offset of the next byte libcurl will receive; read_body advances it only after a complete
  // read.
  std::uint64_t sent = 0;
  // Keeps the read failure, so perform can blame the file instead of reporting libcurl's generic
  // abort.
  std::error_code error;
};

// Fills libcurl's buffer from the file at offset `sent`, with at most size*count bytes and never
// past body.size, so the body ends exactly where the signed hash ends even if the file has grown.
// Returning 0 ends the body, and a read failure aborts the transfer.
std::size_t read_body(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& body = *static_cast<UploadBody*>(user);
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, body.size - body.sent));
  if (n == 0) return 0;
  body.error = body.file->read_exact_at(body.sent, {reinterpret_cast<std::byte*>(buffer), n});
  if (body.error) return CURL_READFUNC_ABORT;
  body.sent += n;
  return n;
}

// Decodes the five predefined XML entities; any other '&' sequence, numeric references included,
// is copied as it stands.
std::string xml_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  static constexpr std::pair<std::string_view, char> entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, c] : entities) {
        if (text.substr(i).starts_with(entity)) {
          out += c;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The text of the first <tag>...</tag> at or after `from`, and the position after it.
std::optional<std::pair<std::string_view, std::size_t>> xml_element(std::string_view xml, std::string_view tag,
                                                                    std::size_t from) {
  // Finds only the bare tag, without attributes, and stops at the first closing tag after it; the
  // returned view points into `xml`.
  const std::string open = fmt::format("<{}>", tag);
  const std::string close = fmt::format("</{}>", tag);
  const auto start = xml.find(open, from);
  if (start == std::string_view::npos) return std::nullopt;
  const auto body = start + open.size();
  const auto end = xml.find(close, body);
  if (end == std::string_view::npos) return std::nullopt;
  return std::pair{xml.substr(body, end - body), end + close.size()};
}

// "HTTP 503 SlowDown" from an error answer's status and S3 error code.
std::string status_text(long status, std::string_view body) {
  // The S3 error code is shown only when it is under 100 characters; otherwise the message carries
  // just the HTTP status.
  if (const auto code = xml_element(body, "Code", 0); code && code->first.size() < 100) {
    return fmt::format("HTTP {} {}", status, xml_unescape(code->first));
  }
  return fmt::format("HTTP {}", status);
}

// Declared here so Impl can hand it to libcurl; it is defined after Impl because it writes into
// Impl's fields.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user);

}  // namespace

// Holds the state of one request at a time: perform overwrites body, status and error_buffer, so
// callers must read them before the next request.
struct S3Client::Impl {
  S3Location location;
  S3Credentials credentials;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{nullptr, &curl_easy_cleanup};
  std::string sigv4;  // "aws:amz:<region>:s3"
  std::string body;   // of the answer being read
  // Equals answer_limit except while get runs, which sets the limit for one object and then
  // restores it.
  std::uint64_t body_limit = answer_limit;
  bool body_too_large = false;
  long status = 0;
  // libcurl writes its detailed message for a failed transfer here; perform clears the first byte,
  // so a message left from an earlier request is never reported.
  char error_buffer[CURL_ERROR_SIZE] = {};

  [[nodiscard]] std::string object_url(std::string_view name) const {
    std::string key = location.prefix.empty() ? std::string(name) : fmt::format("{}/{}", location.prefix, name);
    // Joins the key prefix and the name with '/', then percent-encodes the key while keeping its
    // slashes, which gives path-style URLs; for example, prefix "client" and name "raw/ab" give
    // <endpoint>/<bucket>/client/raw/ab.
    return fmt::format("{}/{}/{}", location.endpoint, location.bucket, s3_encode(key, true));
  }

  // Sends one request and reads its answer into `body`. `method` is GET,
  // HEAD, PUT or DELETE; a PUT sends `upload`, whose SHA-256 is `payload_sha256`.
  zu::Status perform(std::string_view method, const std::string& url, UploadBody* upload,
                     std::string_view payload_sha256, const std::vector<std::string>& extra_headers) {
    CURL* c = curl.get();
    // Reset clears every option the previous request set, such as UPLOAD or NOBODY, while libcurl
    // keeps the handle's open connections for reuse.
    curl_easy_reset(c);
    body.clear();
    body_too_large = false;
    status = 0;
    error_buffer[0] = '\0';
    Slist headers;
    // curl_slist_append returns the list head and leaves the old list intact on failure, so
    // ownership moves only on success; releasing first stops reset from freeing nodes the returned
    // head still links.
    const auto add = [&headers](const std::string& line) {
      curl_slist* head = curl_slist_append(headers.get(), line.c_str());
      if (head == nullptr) return false;
      (void)headers.release();
      headers.reset(head);
      return true;
    };
    // libcurl's signer takes the payload hash from this header rather than
    // hashing a body it never holds.
    bool added = add(fmt::format("x-amz-content-sha256: {}", payload_sha256)) && add("Expect:");
    for (const auto& h : extra_headers) added = added && add(h);
    if (!added) return zu::Error("out of memory");

    // code keeps the first failing option's error, and set skips every option after it, so a
    // single check before the transfer covers them all. Among the options, only http and https are
    // allowed and redirects are not followed, so a signed request goes only to the URL built here.
    CURLcode code = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
      if (code == CURLE_OK) code = curl_easy_setopt(c, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_AWS_SIGV4, sigv4.c_str());
    set(CURLOPT_USERNAME, credentials.access_key.c_str());
    set(CURLOPT_PASSWORD, credentials.secret_key.c_str());
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // A store that stops answering, or trickles, ends the request within a
    // minute instead of holding the upload for ever.
    set(CURLOPT_LOW_SPEED_LIMIT, 1024L);
    set(CURLOPT_LOW_SPEED_TIME, 30L);
    // A configured ca_file replaces the default trust store; without one, libcurl's default is
    // used except on Windows.
    if (!location.ca_file.empty()) {
      set(CURLOPT_CAINFO, location.ca_file.c_str());
    } else {
#ifdef _WIN32
      // On Windows the system trust store is the certificate store of the OS.
      set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    }
    // A GET needs no option, because it is libcurl's default method.
    if (method == "HEAD") {
      set(CURLOPT_NOBODY, 1L);
    } else if (method == "PUT" && upload != nullptr) {
      set(CURLOPT_UPLOAD, 1L);
      set(CURLOPT_READFUNCTION, &read_body);
      set(CURLOPT_READDATA, static_cast<void*>(upload));
      set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload->size));
    } else if (method == "DELETE") {
      set(CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    if (code != CURLE_OK) return zu::Error(curl_easy_strerror(code));
    code = curl_easy_perform(c);
    // A read failure or an oversized answer surfaces from libcurl only as a generic abort, so
    // these causes are checked first and name the file or the limit instead.
    if (upload != nullptr && upload->error) return zu::Error(upload->error.message()).context("read the file");
    if (body_too_large) return zu::Error(fmt::format("answer larger than {} bytes", body_limit));
    if (code != CURLE_OK) return zu::Error(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
    // The status is read only after a completed transfer; after any error above it stays at the 0
    // set earlier, which worth_retrying counts as retryable.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return zu::ok();
  }

  // Any 2xx status passes; otherwise the error pairs the HTTP status and the store's error code
  // with the method and URL.
  zu::Status expect_success(std::string_view method, const std::string& url) const {
    if (status >= 200 && status < 300) return zu::ok();
    return zu::Error(status_text(status, body)).context(fmt::format("{} {}", method, url));
  }
};

namespace {

// Refuses a whole chunk that would take the body past body_limit, and flags it so perform reports
// the size instead of libcurl's write error. The subtraction cannot wrap, because body never grows
// beyond the limit.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto& impl = *static_cast<S3Client::Impl*>(user);
  const std::size_t length = size * count;
  if (length > impl.body_limit - impl.body.size()) {
    impl.body_too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  impl.body.append(data, length);
  return length;
}

// Accepts 3 to 63 characters, each a lowercase letter, a digit, '.', '-' or '_'.
bool valid_bucket(std::string_view bucket) {
  if (bucket.size() < 3 || bucket.size() > 63) return false;
  return bucket.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-_") == std::string_view::npos;
}

}  // namespace

// Percent-encodes every byte outside A-Z, a-z, 0-9, '-', '_', '.' and '~', using uppercase hex and
// taking multibyte text byte by byte. For example, a space becomes %20, and '/' becomes %2F unless
// keep_slash is set.
std::string s3_encode(std::string_view text, bool keep_slash) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved || (keep_slash && c == '/')) {
      out += ch;
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

zu::Status parse_s3_destination(std::string_view destination, S3Location& location) {
  const auto error = [&](std::string_view why) {
    return zu::Error(fmt::format("{}: {}", destination, why)).context("destination");
  };
  constexpr std::string_view scheme = "s3://";
  if (!destination.starts_with(scheme)) return error("expected s3://bucket/prefix");
  std::string_view rest = destination.substr(scheme.size());
  const auto slash = rest.find('/');
  const std::string_view bucket = rest.substr(0, slash);
  std::string_view prefix = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  if (!valid_bucket(bucket)) return error("a bucket name is 3 to 63 lowercase letters, digits, '.', '-' or '_'");
  while (prefix.ends_with('/')) prefix.remove_suffix(1);
  if (prefix.starts_with('/') || prefix.find("//") != std::string_view::npos) return error("empty step in the prefix");
  location.bucket = std::string(bucket);
  location.prefix = std::string(prefix);
  return zu::ok();
}

zu::Status check_endpoint(std::string_view endpoint) {
  init_curl_once();
  const auto error = [&](std::string_view why) {
    return zu::Error(fmt::format("{}: {}", endpoint, why)).context("endpoint");
  };
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  if (!url) return zu::Error("out of memory");
  const std::string text(endpoint);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return error("not a URL");
  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  const auto host = url_part(url.get(), CURLUPART_HOST);
  const auto path = url_part(url.get(), CURLUPART_PATH);
  if (!scheme || !host) return error("not a URL");
  if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_QUERY) ||
      url_part(url.get(), CURLUPART_FRAGMENT) || (path && *path != "/")) {
    return error("only a scheme, a host and a port are allowed");
  }
  if (*scheme == "https") return zu::ok();
  const bool loopback = *host == "127.0.0.1" || *host == "[::1]" || *host == "localhost";
  if (*scheme == "http" && loopback) return zu::ok();
  return error("the store is reached over https (http only on this machine's loopback address)");
}

// Trailing slashes are trimmed from the endpoint so that object_url and list can append "/bucket"
// without doubling the slash; the region goes into the signer string once per client.
zu::Result<S3Client> S3Client::make(const S3Location& location, const S3Credentials& credentials) {
  init_curl_once();
  auto impl = std::make_unique<Impl>();
  impl->location = location;
  while (impl->location.endpoint.ends_with('/')) impl->location.endpoint.pop_back();
  impl->sigv4 = fmt::format("aws:amz:{}:s3", location.region);
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return zu::Error("curl_easy_init failed");
  impl->credentials = credentials;
  return S3Client(std::move(impl));
}

S3Client::S3Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
S3Client::S3Client(S3Client&&) noexcept = default;
S3Client& S3Client::operator=(S3Client&&) noexcept = default;
S3Client::~S3Client() = default;

long S3Client::last_status() const { return impl_->status; }

// A 404 means the object is absent and yields an empty optional rather than an error; any other
// non-2xx status fails. The size comes from Content-Length, since a HEAD answer has no body.
zu::Result<std::optional<std::uint64_t>> S3Client::head(std::string_view name) {
  const std::string url = impl_->object_url(name);
  ZU_TRY(impl_->perform("HEAD", url, nullptr, empty_sha256, {}).context(fmt::format("HEAD {}", url)));
  if (impl_->status == 404) return std::optional<std::uint64_t>();
  ZU_TRY(impl_->expect_success("HEAD", url));
  curl_off_t length = -1;
  curl_easy_getinfo(impl_->curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length < 0) return zu::Error("answer without Content-Length").context(fmt::format("HEAD {}", url));
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(length));
}

// The file is opened and its size compared with `size` before hashing, so a file that changed
// since it was listed fails instead of uploading other bytes. Both the hash and the body then
// cover exactly `size` bytes.
zu::Status S3Client::put_file(std::string_view name, const std::filesystem::path& path, std::uint64_t size,
                              std::string_view cache_control, std::string_view content_type) {
  const std::string url = impl_->object_url(name);
  std::error_code ec;
  const auto file = zu::platform::File::open(path, zu::platform::OpenMode::read, ec);
  std::uint64_t actual = 0;
  if (!ec) ec = file.size(actual);
  if (ec) return zu::Error(ec.message()).context(fmt::format("read {}", name));
  if (actual != size) return zu::Error(fmt::format("{} changed while uploading", name));
  ZU_TRY_ASSIGN(const std::string payload_sha256, file_sha256_hex(file, size).context(fmt::format("read {}", name)));
  UploadBody body{&file, size, 0, {}};
  ZU_TRY(impl_
             ->perform("PUT", url, &body, payload_sha256,
                       {fmt::format("Cache-Control: {}", cache_control), fmt::format("Content-Type: {}", content_type)})
             .context(fmt::format("PUT {}", url)));
  return impl_->expect_success("PUT", url);
}

// The caller's limit applies to this request only and is restored before any error returns. The
// body is moved out, and the next perform clears whatever remains in Impl.
zu::Result<std::string> S3Client::get(std::string_view name, std::uint64_t max_bytes) {
  const std::string url = impl_->object_url(name);
  impl_->body_limit = max_bytes;
  auto sent = impl_->perform("GET", url, nullptr, empty_sha256, {});
  impl_->body_limit = answer_limit;
  ZU_TRY(std::move(sent).context(fmt::format("GET {}", url)));
  ZU_TRY(impl_->expect_success("GET", url));
  return std::move(impl_->body);
}

// Deleting an object that is already gone counts as success, so a removal can be repeated.
zu::Status S3Client::remove(std::string_view name) {
  const std::string url = impl_->object_url(name);
  ZU_TRY(impl_->perform("DELETE", url, nullptr, empty_sha256, {}).context(fmt::format("DELETE {}", url)));
  if (impl_->status == 404) return zu::ok();
  return impl_->expect_success("DELETE", url);
}

// Lists every key under prefix/folder, page by page, following continuation tokens, and returns
// the names relative to the client's prefix; a key outside the prefix fails the whole listing.
zu::Result<std::vector<std::string>> S3Client::list(std::string_view folder) {
  const std::string& prefix = impl_->location.prefix;
  const std::string key_prefix = prefix.empty() ? std::string(folder) : fmt::format("{}/{}", prefix, folder);
  const std::string strip = prefix.empty() ? std::string() : prefix + "/";
  std::vector<std::string> names;
  std::optional<std::string> token;
  do {
    // The query's parameters in name order, values fully encoded: the form
    // the signature's canonical request takes.
    std::string query;
    if (token) query += fmt::format("continuation-token={}&", s3_encode(*token, false));
    query += fmt::format("list-type=2&prefix={}", s3_encode(key_prefix, false));
    const std::string url = fmt::format("{}/{}?{}", impl_->location.endpoint, impl_->location.bucket, query);
    ZU_TRY(impl_->perform("GET", url, nullptr, empty_sha256, {}).context(fmt::format("GET {}", url)));
    ZU_TRY(impl_->expect_success("GET", url));
    auto page = parse_list_page(impl_->body);
    if (!page.ok()) return std::move(page).error().context(fmt::format("GET {}", url));
    for (auto& key : page.value().keys) {
      // For example, with prefix "client" the key client/raw/ab is returned as raw/ab.
      if (!key.starts_with(strip)) return zu::Error(fmt::format("listing names {}, outside the prefix", key));
      names.push_back(key.substr(strip.size()));
    }
    // The loop ends on the first page that carries no token.
    token = std::move(page.value().next_token);
  } while (token);
  return names;
}

// Retries when no answer came (0), on a request timeout (408), on throttling (429) and on every
// 5xx; any other status is final.
bool worth_retrying(long status) { return status == 0 || status == 408 || status == 429 || status >= 500; }

// Scans the XML text directly: each Contents element adds its unescaped Key, and the search
// resumes after that element's closing tag.
zu::Result<ListPage> parse_list_page(std::string_view xml) {
  if (xml.find("<ListBucketResult") == std::string_view::npos) return zu::Error("not a ListObjectsV2 answer");
  ListPage page;
  std::size_t at = 0;
  while (const auto contents = xml_element(xml, "Contents", at)) {
    const auto key = xml_element(contents->first, "Key", 0);
    if (!key) return zu::Error("listed object without a Key");
    page.keys.push_back(xml_unescape(key->first));
    at = contents->second;
  }
  const auto truncated = xml_element(xml, "IsTruncated", 0);
  // A truncated page must carry a non-empty NextContinuationToken, so list never asks for a
  // further page without a token.
  if (truncated && truncated->first == "true") {
    const auto next = xml_element(xml, "NextContinuationToken", 0);
    if (!next || next->first.empty()) return zu::Error("truncated listing without a continuation token");
    page.next_token = xml_unescape(next->first);
  }
  return page;
}

}  // namespace zupatch
