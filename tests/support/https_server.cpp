#include "support/https_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace zu::test {
namespace {

constexpr const char* content_type = "application/octet-stream";
// Held bodies of this size and more go out from the script's bytes in pieces of
// this size instead of a copy per request.
constexpr std::size_t large_body = std::size_t{1} << 20;

// The repeating block generated bodies are cut from: fixed pseudo-random bytes.
const std::string& generator_block() {
  // A fixed seed makes the standard engine yield the same bytes in every run, so bodies cut from
  // the block are reproducible and generated_body equals what write_piece streams.
  static const std::string block = [] {
    std::string out(std::size_t{1} << 20, '\0');
    std::mt19937_64 rng(0x5eed);
    for (auto& c : out) c = static_cast<char>(rng() & 0xFF);
    return out;
  }();
  return block;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The casts to unsigned char keep std::tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Replies are shared with the answers in flight, so a large body is never
// copied per request (benchmarks serve bundles of a hundred MiB).
struct Script {
  // Held as shared pointers so a response in flight keeps its reply alive even if the path is
  // scripted again meanwhile.
  std::vector<std::shared_ptr<const Reply>> replies;
  // Requests this path has had; handle clamps it to the last reply, so with two replies the third
  // and later requests all get the second.
  int count = 0;
};

}  // namespace

Reply Reply::ok(std::string body) {
  Reply r;
  r.body = std::move(body);
  return r;
}

Reply Reply::status_only(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::redirect(std::string location, int status) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

// answer sends `announced` as the Content-Length and cuts the connection once the real body runs
// out.
Reply Reply::lying_length(std::string body, std::uint64_t announced) {
  Reply r;
  r.body = std::move(body);
  r.announced_length = announced;
  return r;
}

// Chunked, so the response carries no Content-Length.
Reply Reply::without_length(std::string body) {
  Reply r;
  r.body = std::move(body);
  r.chunked = true;
  return r;
}

// The first header matching case-insensitively; an absent header and an empty value both give "".
std::string SeenRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equal_ignoring_case(key, name)) return value;
  }
  return {};
}

// Shared by the test thread and the server's handler threads: the mutex guards the scripts, the
// request log and both flags, and `sent` is atomic because the content providers add to it without
// the lock.
struct HttpsServer::State {
  TestCertificates certificates;
  TempDir dir;
  std::filesystem::path ca_path;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::map<std::string, Script> scripts;
  std::vector<SeenRequest> seen;
  bool released = false;
  bool stopping = false;
  std::atomic<std::uint64_t> sent{0};

  // Waits for `pause`, or less when the server stops; false once it stops.
  bool sleep(std::chrono::milliseconds pause) {
    std::unique_lock lock(mutex);
    // wait_for returns true when `stopping` became true, so the negation gives false once the
    // server stops.
    return !wake.wait_for(lock, pause, [&] { return stopping; });
  }

  void wait_for_release() {
    std::unique_lock lock(mutex);
    // `released` is never reset, so after release() every later stall returns at once.
    wake.wait(lock, [&] { return released || stopping; });
  }

  // Writes the next piece of the body at `offset`; false when the client is gone.
  bool write_piece(const Reply& reply, std::uint64_t offset, std::uint64_t limit, httplib::DataSink& sink) {
    if (reply.pause.count() > 0 && !sleep(reply.pause)) return false;
    // The piece is the smallest of piece size, remaining body and the caller's limit.
    std::uint64_t n = std::min<std::uint64_t>({reply.piece_size, reply.body_size() - offset, limit});
    const char* data = nullptr;
    if (reply.generated_size != 0) {
      const auto& block = generator_block();
      const std::uint64_t at = (reply.generated_from + offset) % block.size();
      // Clipped at the block's end so a piece never wraps: with generated_from 0 and offset
      // 1048000, `at` is 1048000 and a 4096-byte piece shrinks to 576; the next call starts at the
      // block's beginning.
      n = std::min<std::uint64_t>(n, block.size() - at);
      data = block.data() + at;
    } else {
      data = reply.body.data() + offset;
    }
    if (!sink.write(data, static_cast<std::size_t>(n))) return false;
    sent += n;
    return true;
  }

  void answer(std::shared_ptr<const Reply> shared, httplib::Response& res) {
    res.status = shared->status;
    for (const auto& [name, value] : shared->headers) res.set_header(name, value);
    // A reply is plain when nothing about it needs custom streaming.
    const bool plain = !shared->chunked && !shared->announced_length && !shared->stall && shared->generated_size == 0 &&
                       shared->pause.count() == 0;
    if (plain && shared->body.size() < large_body) {
      // Small plain bodies are counted as sent when they are handed to the library, before the
      // client reads them.
      sent += shared->body.size();
      res.set_content(shared->body, content_type);
      return;
    }
    if (plain) {
      // Straight from the script's bytes, in large pieces.
      res.set_content_provider(shared->body.size(), content_type,
                               [this, shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 // Capturing `shared` keeps the body alive for as long as the
                                 // library may still call the provider.
                                 const std::size_t n = std::min({length, shared->body.size() - offset, large_body});
                                 if (!sink.write(shared->body.data() + offset, n)) return false;
                                 sent += n;
                                 return true;
                               });
      return;
    }
    // A stall needs a chunked body when no length is announced, so the client cannot tell the body
    // is complete.
    if (shared->chunked || (shared->stall && !shared->announced_length)) {
      res.set_chunked_content_provider(content_type, [this, shared](std::size_t offset, httplib::DataSink& sink) {
        if (offset < shared->body_size()) return write_piece(*shared, offset, shared->piece_size, sink);
        if (shared->stall) {
          wait_for_release();
          // After the release the provider fails, so the library ends the connection without a
          // final chunk.
          return false;
        }
        sink.done();
        return true;
      });
      return;
    }
    // With body 100 bytes and announced 150, the client reads Content-Length 150, gets 100 bytes
    // and then loses the connection.
    const std::uint64_t announced = shared->announced_length.value_or(shared->body_size());
    res.set_content_provider(static_cast<std::size_t>(announced), content_type,
                             [this, shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               if (offset < shared->body_size()) return write_piece(*shared, offset, length, sink);
                               // The announcement was longer than the body: stop short.
                               if (shared->stall) wait_for_release();
                               return false;
                             });
  }

  // Turns the reply into the rest of its body from the requested byte, when
  // the request asks for an open range its validator allows.
  static void apply_range(const httplib::Request& req, Reply& reply) {
    const std::string range = req.get_header_value("Range");
    // Only open ranges such as "bytes=400-" are served; "bytes=0-99" or no Range header yields the
    // full reply.
    if (!range.starts_with("bytes=") || !range.ends_with("-")) return;
    // For "bytes=400-" this is substr(6, 3), the digits "400".
    const std::uint64_t from = std::stoull(range.substr(6, range.size() - 7));
    const std::string if_range = req.get_header_value("If-Range");
    if (!if_range.empty()) {
      bool matches = false;
      for (const auto& [name, value] : reply.headers) {
        if ((equal_ignoring_case(name, "ETag") || equal_ignoring_case(name, "Last-Modified")) && value == if_range) {
          matches = true;
        }
      }
      // The validator must equal an ETag or Last-Modified value exactly, or the full body goes
      // out.
      if (!matches) return;
    }
    const std::uint64_t size = reply.generated_size != 0 ? reply.generated_size : reply.body.size();
    if (from >= size) {
      // The reply is replaced whole, so its scripted headers are dropped.
      reply = Reply::status_only(416);
      return;
    }
    reply.status = 206;
    // A scripted content_range overrides the computed one; for size 1000 from 400 the computed
    // header is "bytes 400-999/1000" and 600 bytes follow.
    reply.headers.emplace_back(
        "Content-Range", reply.content_range.value_or("bytes " + std::to_string(from) + "-" + std::to_string(size - 1) +
                                                      "/" + std::to_string(size)));
    if (reply.generated_size != 0) {
      reply.generated_from = from;
    } else {
      reply.body = reply.body.substr(static_cast<std::size_t>(from));
    }
    // The lie shrinks with the range and stops at zero: announced 1500 from 400 becomes 1100.
    if (reply.announced_length) *reply.announced_length -= std::min(*reply.announced_length, from);
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<const Reply> reply;
    {
      const std::lock_guard lock(mutex);
      // Recorded before the lookup, so requests to unscripted paths are counted too.
      SeenRequest request{req.path, {}};
      for (const auto& [name, value] : req.headers) request.headers.emplace(name, value);
      seen.push_back(std::move(request));
      const auto it = scripts.find(req.path);
      if (it == scripts.end() || it->second.replies.empty()) {
        res.status = 404;
        return;
      }
      auto& script = it->second;
      const auto index = std::min<std::size_t>(static_cast<std::size_t>(script.count), script.replies.size() - 1);
      ++script.count;
      reply = script.replies[index];
    }
    // The ranges are answered here or not at all: the library must not cut
    // the body again.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (reply->ranges) {
      // A copy, so the scripted reply stays whole for later requests.
      auto ranged = std::make_shared<Reply>(*reply);
      apply_range(req, *ranged);
      reply = std::move(ranged);
    }
    // If the server stops during the delay, the handler returns without filling in the reply.
    if (reply->delay.count() > 0 && !sleep(reply->delay)) return;
    answer(std::move(reply), res);
  }
};

HttpsServer::HttpsServer() : state_(std::make_unique<State>()) {
  auto& s = *state_;
  s.ca_path = s.dir / "ca.pem";
  // Written to a file so a client under test can be pointed at it through ca_file().
  std::ofstream(s.ca_path, std::ios::binary) << s.certificates.ca_pem();
  s.server = std::make_unique<httplib::SSLServer>(s.certificates.server_certificate(), s.certificates.server_key());
  if (!s.server->is_valid()) throw std::runtime_error("test HTTPS server: TLS setup failed");
  s.server->Get(
      ".*", [state = state_.get()](const httplib::Request& req, httplib::Response& res) { state->handle(req, res); });
  // Port 0 asks the system for a free port; the chosen one is returned.
  s.port = s.server->bind_to_any_port("127.0.0.1");
  if (s.port <= 0) throw std::runtime_error("test HTTPS server: cannot bind to 127.0.0.1");
  s.thread = std::thread([server = s.server.get()] { server->listen_after_bind(); });
  // stop() only takes effect once the accept loop runs.
  while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsServer::~HttpsServer() {
  {
    const std::lock_guard lock(state_->mutex);
    // Set under the lock and notified before stop(), so handlers sleeping or stalled wake and
    // return instead of keeping the server from stopping.
    state_->stopping = true;
  }
  state_->wake.notify_all();
  state_->server->stop();
  if (state_->thread.joinable()) state_->thread.join();
}

// Counts bytes handed to the library, which may exceed what the client actually received.
std::uint64_t HttpsServer::body_bytes_sent() const { return state_->sent.load(); }

void HttpsServer::serve(const std::string& path, std::string body) { script(path, {Reply::ok(std::move(body))}); }

void HttpsServer::script(const std::string& path, std::vector<Reply> replies) {
  const std::lock_guard lock(state_->mutex);
  Script script;
  for (auto& reply : replies) script.replies.push_back(std::make_shared<const Reply>(std::move(reply)));
  // Replaces any earlier script for the path and starts its count again at zero.
  state_->scripts[path] = std::move(script);
}

void HttpsServer::redirect(const std::string& path, const std::string& location, int status) {
  script(path, {Reply::redirect(location, status)});
}

std::string HttpsServer::url(std::string_view path) const {
#ifdef _WIN32
  // Schannel matches the certificate by DNS name only; it names localhost.
  return "https://localhost:" + std::to_string(state_->port) + std::string(path);
#else
  return "https://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
#endif
}

std::uint16_t HttpsServer::port() const { return static_cast<std::uint16_t>(state_->port); }

const std::filesystem::path& HttpsServer::ca_file() const { return state_->ca_path; }

// Exact path match, including requests answered with 404.
int HttpsServer::requests(const std::string& path) const {
  const std::lock_guard lock(state_->mutex);
  return static_cast<int>(
      std::count_if(state_->seen.begin(), state_->seen.end(), [&](const SeenRequest& r) { return r.path == path; }));
}

std::vector<SeenRequest> HttpsServer::seen() const {
  const std::lock_guard lock(state_->mutex);
  return state_->seen;
}

void HttpsServer::release() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->released = true;
  }
  state_->wake.notify_all();
}

// The block repeated and the last copy cut short: 2.5 MiB gives two whole blocks and half of a
// third, the same bytes write_piece streams from position 0.
std::string HttpsServer::generated_body(std::uint64_t size) {
  const auto& block = generator_block();
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  while (out.size() < size) {
    out.append(block, 0, std::min<std::size_t>(block.size(), static_cast<std::size_t>(size) - out.size()));
  }
  return out;
}

}  // namespace zu::test
