// Core file routines on Windows: atomic record writes over a file others are
// reading, and streaming hashes of files with non-ASCII names (through the
// BLAKE3 assembly built for the Windows calling convention).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/windows_test.h"
#include "zu/file_io.h"
#include "zu/hash.h"
#include "zu/platform/file.h"

namespace zu {
namespace {

namespace fs = std::filesystem;

// The record is replaced even though another process is reading it at that
// moment (here: for a short while, which wine can answer too).
TEST(WindowsFileIo, AtomicWriteOverAFileBeingRead) {
  wintest::TempFolder dir(L"estado-ñ");
  const fs::path path = dir / L"state.json";
  wintest::write_bytes(path, "old");
  std::error_code ec;
  auto reader = platform::File::open(path, platform::OpenMode::read, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::thread closer([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    (void)reader.close();
  });
  const auto written = write_file_atomically(path, "{\"new\":true}");
  closer.join();
  ASSERT_TRUE(written.ok()) << written.error().render();
  auto text = read_file_text(path);
  ASSERT_TRUE(text.ok()) << text.error().render();
  EXPECT_EQ(*text, "{\"new\":true}");
  // Nothing but the record is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Input bytes i % 251, from the published BLAKE3 test vectors.
TEST(WindowsHash, HashesFilesWithNonAsciiNames) {
  struct Case {
    std::size_t length;
    const char* hash;
  };
  const Case cases[] = {
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
      {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
  };
  wintest::TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string input(c.length, '\0');
    for (std::size_t i = 0; i < c.length; ++i) input[i] = static_cast<char>(i % 251);
    const fs::path path = dir / (L"datos_日本_\U0001D11E_" + std::to_wstring(c.length) + L".bin");
    wintest::write_bytes(path, input);
    const auto digest = hash_file(path);
    ASSERT_TRUE(digest.ok()) << digest.error().render();
    EXPECT_EQ(to_hex(*digest), c.hash);
    EXPECT_EQ(hash_hex(as_bytes(input)), c.hash);
  }
}

}  // namespace
}  // namespace zu
