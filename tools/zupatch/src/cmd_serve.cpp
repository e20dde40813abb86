// zupatch serve: a static HTTPS server for development and demos. It listens
// on the loopback interface unless told otherwise and answers only with
// regular files inside its folder.
#include <fmt/format.h>
#include <httplib.h>
#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli.h"
#include "serve_range.h"
#include "zu/dev/loopback_certificates.h"
#include "zu/file_io.h"
#include "zu/hash.h"
#include "zu/paths.h"
#include "zu/platform/file.h"
#include "zu/platform/file_privacy.h"
#include "zu/platform/utf8_path.h"

namespace zupatch {
namespace {

namespace fs = std::filesystem;
using zu::platform::path_from_utf8;
using zu::platform::path_to_utf8;

struct ServeOptions {
  std::string dir;
  int port = 8443;
  std::string bind = "127.0.0.1";
  std::string cert;
  std::string cert_key;
  std::string tls_dir;
  bool prepare_tls = false;
};

// The files a --tls-dir keeps between runs, so a launcher built to trust the
// authority keeps trusting the server.
struct TlsFiles {
  fs::path ca;
  fs::path cert;
  fs::path key;
};

TlsFiles tls_files(const fs::path& dir) { return {dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"}; }

bool inside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return true;
}

}  // namespace

// The file a request path names, or an error when it would leave `root` (a
// canonical folder): "..", absolute or drive paths, and links that lead out
// are refused, as is anything but a regular file.
zu::Result<fs::path> resolve_served_file(const fs::path& root, std::string_view url_path) {
  if (url_path.empty() || url_path.front() != '/') return zu::Error("request path must start with /");
  ZU_TRY_ASSIGN(const std::string safe, zu::sanitize_relative_path(url_path.substr(1)));
  const fs::path candidate = root / zu::native_relative_path(safe);
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(candidate, ec);
  if (ec) return zu::Error(ec.message());
  if (!inside(root, real)) return zu::Error("path leads outside the served folder");
  if (!fs::is_regular_file(real, ec)) return zu::Error("not a file", zu::ErrorKind::not_found);
  return real;
}

namespace {

// Makes (or, when all three exist, keeps) the authority, certificate and key
// in `dir`. The key file is private to its owner.
TlsFiles prepare_tls_dir(const fs::path& dir) {
  const TlsFiles files = tls_files(dir);
  const int present = int(fs::exists(files.ca)) + int(fs::exists(files.cert)) + int(fs::exists(files.key));
  if (present == 3) return files;
  const std::string name = path_to_utf8(dir);
  if (present != 0) {
    fail(zu::Error("holds only some of ca.pem, server.pem and server-key.pem; remove them or add the rest")
             .context(fmt::format("TLS folder {}", name)));
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) fail(zu::Error(ec.message()).context(fmt::format("create TLS folder {}", name)));
  const zu::dev::LoopbackCertificates made(std::chrono::hours(24 * 365));
  if (const auto key_ec = zu::platform::write_private_file_new(files.key, made.server_key_pem())) {
    fail(zu::Error(key_ec.message()).context(fmt::format("write {}", path_to_utf8(files.key))));
  }
  check(zu::write_file_atomically(files.cert, made.server_certificate_pem()).context("write server.pem"));
  check(zu::write_file_atomically(files.ca, made.ca_pem()).context("write ca.pem"));
  return files;
}

// A fresh folder in the system's temporary folder for a throwaway CA file.
fs::path fresh_temp_folder() {
  std::array<std::uint8_t, 8> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    fail(zu::Error("the system random generator failed"));
  }
  const fs::path dir = fs::temp_directory_path() / ("zupatch-serve-" + zu::to_hex(random));
  std::error_code ec;
  if (!fs::create_directory(dir, ec) || ec) {
    fail(zu::Error(ec ? ec.message() : "exists").context(fmt::format("create {}", path_to_utf8(dir))));
  }
  return dir;
}

// The ETag of each served file: its BLAKE3 digest, so a launcher resuming
// a download learns whether the bytes it kept are still this file's. Worked
// out once per file version (size and modification time) and shared by the
// server's threads.
class ContentTags {
 public:
  std::optional<std::string> of(const fs::path& file, std::uint64_t size) {
    std::error_code ec;
    const auto modified = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const std::string key = path_to_utf8(file);
    {
      const std::lock_guard lock(mutex_);
      const auto it = tags_.find(key);
      if (it != tags_.end() && it->second.size == size && it->second.modified == modified) return it->second.tag;
    }
    const auto digest = zu::hash_file(file);
    if (!digest.ok()) return std::nullopt;
    std::string tag = "\"" + zu::to_hex(*digest) + "\"";
    const std::lock_guard lock(mutex_);
    tags_.insert_or_assign(key, Tag{size, modified, tag});
    return tag;
  }

 private:
  struct Tag {
    std::uint64_t size = 0;
    fs::file_time_type modified;
    std::string tag;
  };
  std::mutex mutex_;
  std::map<std::string, Tag> tags_;
};

void answer(const fs::path& root, ContentTags& tags, const httplib::Request& req, httplib::Response& res) {
  auto file = resolve_served_file(root, req.path);
  if (!file.ok()) {
    const bool missing = file.error().kind() == zu::ErrorKind::not_found;
    res.status = missing ? 404 : 403;
    res.set_content(missing ? "not found\n" : "forbidden\n", "text/plain");
    return;
  }
  std::error_code ec;
  auto handle = std::make_shared<zu::platform::File>(zu::platform::File::open(*file, zu::platform::OpenMode::read, ec));
  std::uint64_t size = 0;
  if (!ec) ec = handle->size(size);
  if (ec) {
    res.status = 500;
    return;
  }
  const bool json = file->extension() == ".json";
  if (json) res.set_header("Cache-Control", "no-cache");
  // The library would answer a Range header on its own, blind to If-Range:
  // this handler answers ranges itself, so the library must see none.
  const_cast<httplib::Request&>(req).ranges.clear();  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  ServedRange range;
  range.length = size;
  if (const auto etag = tags.of(*file, size)) {
    res.set_header("ETag", *etag);
    res.set_header("Accept-Ranges", "bytes");
    range = served_range(req.get_header_value("Range"), req.get_header_value("If-Range"), *etag, size);
  }
  if (range.kind == ServedRange::Kind::unsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", content_range_header(range, size));
    return;
  }
  if (range.kind == ServedRange::Kind::part) {
    res.status = 206;
    res.set_header("Content-Range", content_range_header(range, size));
  }
  const std::uint64_t first = range.first;
  res.set_content_provider(static_cast<std::size_t>(range.length),
                           json ? "application/json" : "application/octet-stream",
                           [handle, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             std::vector<std::byte> buffer(std::min<std::size_t>(length, 256 * 1024));
                             std::size_t got = 0;
                             if (handle->read_at(first + offset, buffer, got) || got == 0) return false;
                             return sink.write(reinterpret_cast<const char*>(buffer.data()), got);
                           });
}

void run_serve(const ServeOptions& o) {
  std::error_code ec;
  const fs::path root = fs::canonical(path_from_utf8(o.dir), ec);
  if (ec || !fs::is_directory(root)) {
    fail(zu::Error(ec ? ec.message() : "not a folder").context(fmt::format("serve {}", o.dir)));
  }
  if (o.cert.empty() != o.cert_key.empty()) fail(zu::Error("--cert and --cert-key go together"));
  if (!o.cert.empty() && !o.tls_dir.empty()) fail(zu::Error("--tls-dir and --cert exclude each other"));
  if (o.prepare_tls && o.tls_dir.empty()) fail(zu::Error("--prepare-tls needs --tls-dir"));

  std::unique_ptr<httplib::SSLServer> server;
  std::optional<fs::path> ca_file;
  if (!o.tls_dir.empty()) {
    const TlsFiles files = prepare_tls_dir(path_from_utf8(o.tls_dir));
    ca_file = files.ca;
    if (o.prepare_tls) {
      fmt::print("CA file: {}\n", path_to_utf8(files.ca));
      return;
    }
    // OpenSSL takes file names as UTF-8 (a path's c_str() is wide on Windows).
    server = std::make_unique<httplib::SSLServer>(path_to_utf8(files.cert).c_str(), path_to_utf8(files.key).c_str());
  } else if (!o.cert.empty()) {
    server = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.cert_key.c_str());
  } else {
    const zu::dev::LoopbackCertificates made;
    ca_file = fresh_temp_folder() / "ca.pem";
    check(zu::write_file_atomically(*ca_file, made.ca_pem()).context("write CA file"));
    server = std::make_unique<httplib::SSLServer>(made.server_certificate(), made.server_key());
  }
  if (!server->is_valid()) fail(zu::Error("cannot load the certificate or its key").context("start TLS"));

  ContentTags tags;
  server->Get(".*",
              [&root, &tags](const httplib::Request& req, httplib::Response& res) { answer(root, tags, req, res); });
  server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
    std::fflush(stderr);
  });
  const int port =
      o.port == 0 ? server->bind_to_any_port(o.bind) : (server->bind_to_port(o.bind, o.port) ? o.port : -1);
  if (port <= 0) fail(zu::Error(fmt::format("cannot listen on {}:{}", o.bind, o.port)));
  if (ca_file) fmt::print("CA file: {}\n", path_to_utf8(*ca_file));
  const std::string host = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
  fmt::print("serving {} at https://{}:{}/ (Ctrl-C stops)\n", path_to_utf8(root), host, port);
  std::fflush(stdout);
  if (!server->listen_after_bind()) fail(zu::Error("the server stopped"));
}

}  // namespace

void add_serve_command(CLI::App& app) {
  auto o = std::make_shared<ServeOptions>();
  CLI::App* cmd = app.add_subcommand("serve", "Serve a folder over HTTPS for development (loopback by default)");
  cmd->add_option("dir", o->dir, "Folder to serve")->required();
  cmd->add_option("--port", o->port, "Port (0: any free port)")->check(CLI::Range(0, 65535))->capture_default_str();
  cmd->add_option("--bind", o->bind, "Address to listen on")->capture_default_str();
  cmd->add_option("--cert", o->cert, "Server certificate (PEM)");
  cmd->add_option("--cert-key", o->cert_key, "Server certificate's private key (PEM)");
  cmd->add_option("--tls-dir", o->tls_dir,
                  "Keep a throwaway CA and certificate in this folder (made on first use, reused afterwards)");
  cmd->add_flag("--prepare-tls", o->prepare_tls, "Only make the --tls-dir files, print the CA file and exit");
  cmd->callback([o] { run_serve(*o); });
}

}  // namespace zupatch
