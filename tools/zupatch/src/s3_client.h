// A small client for an S3-protocol object store: HEAD, PUT, GET, DELETE and
// listing of the objects below one prefix of one bucket, each request signed
// with AWS Signature Version 4 by libcurl. Path-style URLs
// (endpoint/bucket/key), which every S3-protocol server answers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/error.h"

namespace zupatch {

struct S3Location {
  std::string endpoint;  // scheme and authority, no trailing '/'
  std::string bucket;
  std::string prefix;  // no leading or trailing '/'; may be empty
  std::string region = "us-east-1";
  std::string ca_file;  // PEM trusted instead of the system store; empty: the system store
};

// The access key pair. The secret goes to libcurl's signer only: it is never
// part of a message, a URL or an error.
struct S3Credentials {
  std::string access_key;
  std::string secret_key;
};

// Reads "s3://bucket/prefix" into bucket and prefix. Errors: another scheme,
// no bucket, a bucket name with characters a path-style URL cannot carry.
zu::Status parse_s3_destination(std::string_view destination, S3Location& location);

// Succeeds for an https endpoint, or an http one whose host is a loopback
// address (a test server on this machine): credentials and content must not
// cross a network in the clear. Only scheme, host and port are allowed.
zu::Status check_endpoint(std::string_view endpoint);

// One connection's client; use it on one thread at a time.
class S3Client {
 public:
  static zu::Result<S3Client> make(const S3Location& location, const S3Credentials& credentials);
  S3Client(S3Client&&) noexcept;
  S3Client& operator=(S3Client&&) noexcept;
  ~S3Client();

  // The stored size of `name` (relative to the prefix), nullopt when the
  // store has no such object (404).
  zu::Result<std::optional<std::uint64_t>> head(std::string_view name);
  // Sends the `size` bytes of the file at `path` as the object, streamed
  // from the disk (hashed once for the signature, then sent). A file whose
  // size differs from `size` fails.
  zu::Status put_file(std::string_view name, const std::filesystem::path& path, std::uint64_t size,
                      std::string_view cache_control, std::string_view content_type);
  // The object's bytes, up to `max_bytes`.
  zu::Result<std::string> get(std::string_view name, std::uint64_t max_bytes);
  // Deleting a missing object succeeds, as the protocol says.
  zu::Status remove(std::string_view name);
  // Every object name below `prefix/folder` (folder may be empty), relative
  // to the prefix.
  zu::Result<std::vector<std::string>> list(std::string_view folder);

  // The HTTP status of the last request (0 when none arrived): a caller
  // decides from it whether another attempt may help.
  [[nodiscard]] long last_status() const;

  struct Impl;

 private:
  explicit S3Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Whether a failed request is worth another attempt: no answer at all, a
// server error, a timeout or throttling; not a refusal (403, 404, 400).
bool worth_retrying(long status);

// Percent-encodes every byte but A-Z a-z 0-9 - _ . ~ (and '/' when
// `keep_slash`), the encoding the signature's canonical request uses.
std::string s3_encode(std::string_view text, bool keep_slash);

// The keys of a ListObjectsV2 answer, and its continuation token when it
// says it is truncated. Errors: a body that is not such an answer.
struct ListPage {
  std::vector<std::string> keys;
  std::optional<std::string> next_token;
};
zu::Result<ListPage> parse_list_page(std::string_view xml);

}  // namespace zupatch
