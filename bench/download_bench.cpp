// Downloads one large generated file from a loopback HTTPS server with
// download_file and with `curl -s -o` against the same server, in the same
// run, and prints the throughput ratio (target >= 0.8) and how much our peak
// memory grew during the download (target <= 32 MiB).
//   download_bench [size_mib=64] [folder=/tmp]
#include <cstdio>

#include "bench_util.h"
#include "machine.h"
#include "support/https_server.h"
#include "zu/download.h"

namespace {

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

}  // namespace

int main(int argc, char** argv) {
  zu::bench::print_machine();
  const std::uint64_t size = zu::bench::mib_arg(argc, argv, 1, 64);
  const std::filesystem::path dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  const auto ours_file = dir / "zu-download-bench-ours.bin";
  const auto curl_file = dir / "zu-download-bench-curl.bin";

  zu::test::HttpsServer server;
  zu::test::Reply big;
  big.generated_size = size;
  big.piece_size = 256 * 1024;
  server.script("/big.bin", {big});
  zu::test::Reply small = big;
  small.generated_size = 1 << 20;
  server.script("/warm.bin", {small});

  auto client = zu::build_http_client({.extra_ca_file = server.ca_file().string()});
  if (!client.ok()) {
    std::fprintf(stderr, "%s\n", client.error().render().c_str());
    return 2;
  }
  const auto go_on = [](std::uint64_t, std::optional<std::uint64_t>) { return true; };
  const auto download = [&](const std::string& path) {
    const auto result = zu::download_file(*client, server.url(path), ours_file, go_on);
    if (!result.ok()) {
      std::fprintf(stderr, "download failed: %s\n", result.error().render().c_str());
      std::exit(2);
    }
  };
  // Warm both sides up (connections, the server's generator, the page cache).
  download("/warm.bin");
  const std::string curl = "curl -s -o '" + curl_file.string() + "' --cacert '" + server.ca_file().string() + "' '" +
                           server.url("/big.bin") + "'";
  zu::bench::time_command(curl);
  const double rss_before = zu::bench::peak_rss_mib();

  double ours = 1e9;
  double theirs = 1e9;
  for (int round = 0; round < 3; ++round) {
    ours = std::min(ours, zu::bench::seconds_of([&] { download("/big.bin"); }));
    theirs = std::min(theirs, zu::bench::time_command(curl));
  }
  const double rss_after = zu::bench::peak_rss_mib();
  const bool same_size = file_size_or_zero(ours_file) == size && file_size_or_zero(curl_file) == size;
  std::filesystem::remove(ours_file);
  std::filesystem::remove(curl_file);
  if (!same_size) {
    std::fprintf(stderr, "downloaded sizes differ from %llu bytes\n", static_cast<unsigned long long>(size));
    return 2;
  }

  const double mib = static_cast<double>(size) / (1 << 20);
  std::printf("download_file: %.0f MiB in %.3f s (%.0f MiB/s)\n", mib, ours, mib / ours);
  std::printf("curl -s -o: %.3f s (%.0f MiB/s)\n", theirs, mib / theirs);
  std::printf("throughput ratio (ours / curl): %.2f (target >= 0.80)\n", theirs / ours);
  std::printf("peak memory growth during the downloads: %.1f MiB (target <= 32; file %.0f MiB)\n",
              rss_after - rss_before, mib);
  return 0;
}
