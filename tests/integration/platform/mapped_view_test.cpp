// Read-only mappings, and what happens when the mapped file shrinks under
// them: an error for the reading thread, never the end of the process.
#include "zu/platform/mapped_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <span>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "zu/hash.h"
#include "zu/platform/file.h"

namespace zu::platform {
namespace {

std::string pattern(std::size_t n) {
  std::string text(n, '\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 7 % 253);
  return text;
}

File open_for_reading(const std::filesystem::path& path) {
  std::error_code ec;
  File file = File::open(path, OpenMode::read, ec);
  EXPECT_FALSE(ec) << ec.message();
  return file;
}

TEST(MappedView, ShowsTheBytesFromAnyOffset) {
  test::TempDir dir;
  const std::string text = pattern(3 * 65536 + 123);
  test::write_file(dir / "f", text);
  const File file = open_for_reading(dir / "f");
  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{4095}, std::uint64_t{65537}}) {
    std::error_code ec;
    const auto view = MappedView::map(file, offset, 1000, ec);
    ASSERT_FALSE(ec) << ec.message();
    const auto bytes = view.bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text.substr(offset, 1000));
  }
  std::error_code ec;
  EXPECT_FALSE(MappedView::map(file, 0, 0, ec).is_mapped());
  EXPECT_TRUE(ec);  // nothing to map: the caller reads instead
}

struct SumJob {
  std::span<const std::uint8_t> bytes;
  std::uint64_t sum = 0;
};

void sum_bytes(void* context) {
  auto* job = static_cast<SumJob*>(context);
  for (const auto b : job->bytes) job->sum += b;
}

TEST(MappedView, ReadingPastTheEndOfAShrunkFileIsAnErrorNotACrash) {
  test::TempDir dir;
  const std::string text = pattern(16 * 4096);
  test::write_file(dir / "f", text);
  const File file = open_for_reading(dir / "f");
  std::error_code ec;
  const auto view = MappedView::map(file, 0, 16 * 4096, ec);
  ASSERT_FALSE(ec) << ec.message();
  // Another handle cuts the file to one page.
  File cutter = File::open(dir / "f", OpenMode::read_write, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::error_code cut = cutter.truncate(4096);

  SumJob job{view.bytes()};
#ifdef _WIN32
  // Windows refuses to shrink a file while a view of it is mapped
  // (ERROR_USER_MAPPED_FILE): every mapped byte stays readable.
  EXPECT_EQ(cut, std::error_code(1224, std::system_category()));
  EXPECT_FALSE(read_guarded(sum_bytes, &job));
  std::uint64_t want = 0;
  for (const char c : text) want += static_cast<unsigned char>(c);
  EXPECT_EQ(job.sum, want);
#else
  ASSERT_FALSE(cut) << cut.message();
  EXPECT_EQ(read_guarded(sum_bytes, &job), mapped_read_fault());
  // The guard is spent and set again for the next read: the page still
  // backed reads normally.
  SumJob first_page{view.bytes().first(4096)};
  EXPECT_FALSE(read_guarded(sum_bytes, &first_page));
  EXPECT_GT(first_page.sum, 0U);
#endif
}

// Writes `text` over `path` unless the system refuses (Windows does while
// the file is mapped).
void try_rewrite(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  File file = File::open(path, OpenMode::write_truncate, ec);
  if (!ec) (void)file.write_all(std::as_bytes(std::span(text)));
}

// hash_file of a large file that another thread keeps cutting short and
// writing again: some answers are errors, the content seen at one moment or
// another gives the rest, and the process survives every one of them. On
// Windows the cuts fail while the hash has the file mapped and succeed
// between its reads.
TEST(MappedView, HashingAFileThatAnotherThreadTruncatesNeverCrashes) {
  test::TempDir dir;
  const std::string full = pattern(24u << 20);
  const auto path = dir / "big";
  test::write_file(path, full);
  std::atomic<bool> done{false};
  std::atomic<int> refused{0};
  std::thread cutter([&] {
    while (!done) {
      std::error_code ec;
      std::filesystem::resize_file(path, 4096, ec);
      if (ec) ++refused;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      try_rewrite(path, full);
    }
  });
  int errors = 0;
  for (int i = 0; i < 40; ++i) errors += zu::hash_file(path).ok() ? 0 : 1;
  done = true;
  cutter.join();
  RecordProperty("errors", errors);
  RecordProperty("refused_cuts", refused.load());
  test::write_file(path, full);
  EXPECT_EQ(zu::hash_file(path).value(), blake3(as_bytes(full)));
}

}  // namespace
}  // namespace zu::platform
