/*
 * Checks the local state record and its paths: where data_dir, state_path and work_dir place
 * things, how load_state reads the object or array form and reports errors under a parse or read
 * context, and the exact text serialize_state writes. It also covers RFC 3339 formatting and
 * parsing, and checks that save_state replaces the file without leaving temporaries.
 * move_former_records, which carries state.json and launcher.json to a new data folder once, is
 * tested along with prepare_work_dir. ScopedFileSizeLimit lowers the file size limit for one scope
 * so that a save can be made to fail on POSIX.
 */
#include "zu/state.h"

#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstdlib>

#include "support/temp_dir.h"

namespace zu {
namespace {

using namespace std::chrono;

#ifndef _WIN32
// Writes past `bytes` fail (EFBIG) for one scope instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  // Ignores SIGXFSZ before lowering the soft limit, so an oversized write returns an error rather
  // than ending the process; only rlim_cur changes, and the hard limit stays.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The old limit comes back first, so once the old handler is restored no write can still meet
  // the lowered limit.
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  // Copying is deleted so that only one object restores the saved limit and handler.
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};
#endif

TEST(StatePaths, ArePlacedUnderTheBasesGiven) {
  const auto data = data_dir("/home/p/AppData/Local", "cobalt-reach-zu");
  EXPECT_EQ(data, std::filesystem::path("/home/p/AppData/Local/cobalt-reach-zu/zupatcher"));
  EXPECT_EQ(state_path(data), std::filesystem::path("/home/p/AppData/Local/cobalt-reach-zu/zupatcher/state.json"));
  // Relative bases are kept as given, not made absolute.
  EXPECT_EQ(state_path(data_dir(".", "srv")), std::filesystem::path("./srv/zupatcher/state.json"));
  EXPECT_EQ(work_dir("/var/tmp", "srv"), std::filesystem::path("/var/tmp/zupatcher/srv"));
}

TEST(LoadState, MissingFileGivesTheDefaultRecordAndCreatesNothing) {
  test::TempDir dir;
  // The sub folder does not exist, so this covers a missing parent as well as a missing file.
  auto state = load_state(dir / "sub" / "state.json");
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(*state, LocalState{});
  EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
}

TEST(LoadState, ReadsValidRecords) {
  test::TempDir dir;
  const auto path = dir / "state.json";
  struct Case {
    std::string_view text;
    std::uint32_t version;
    std::size_t hashes;
    std::optional<std::string_view> time;  // formatted back in UTC
  };
  // Offsets are folded into UTC: 10:00 at +02:00 reads as 08:00Z, and 23:30:00.5 at -01:00 moves
  // to 00:30 of the next day with the half second printed as .500. The array form holds the
  // version, then the hashes, then the time, and a lowercase t separator is accepted.
  const Case cases[] = {
      {R"({"last_client_version": 3})", 3, 0, std::nullopt},
      {R"({"last_client_version": 4294967295, "file_hashes": {}, "updated_at": null})", 4294967295u, 0, std::nullopt},
      {R"({"x": [1, {"y": 2}], "last_client_version": 7, "file_hashes": {"a\\b": "h1", "c": "h2"}, "z": null})", 7, 2,
       std::nullopt},
      {R"({"last_client_version": 1, "updated_at": "2026-03-01T10:00:00+02:00"})", 1, 0, "2026-03-01T08:00:00Z"},
      {R"({"last_client_version": 1, "updated_at": "2026-03-01t23:30:00.5-01:00"})", 1, 0, "2026-03-02T00:30:00.500Z"},
      {R"([5])", 5, 0, std::nullopt},
      {R"([5, {"k": "v"}, "2026-01-01T00:00:00.000001Z"])", 5, 1, "2026-01-01T00:00:00.000001Z"},
      {" \r\n\t{\"last_client_version\": 2}\n\n", 2, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    test::write_file(path, c.text);
    auto state = load_state(path);
    ASSERT_TRUE(state.ok()) << c.text << ": " << state.error().render();
    EXPECT_EQ(state->last_client_version, c.version) << c.text;
    EXPECT_EQ(state->file_hashes.size(), c.hashes) << c.text;
    ASSERT_EQ(state->updated_at.has_value(), c.time.has_value()) << c.text;
    if (c.time) {
      EXPECT_EQ(format_rfc3339_utc(*state->updated_at), *c.time);
    }
  }
}

// Duplicate keys inside file_hashes are not an error, unlike duplicate top-level fields.
TEST(LoadState, RepeatedHashKeyKeepsTheLaterValue) {
  test::TempDir dir;
  test::write_file(dir / "s.json", R"({"last_client_version": 1, "file_hashes": {"a": "old", "a": "new"}})");
  auto state = load_state(dir / "s.json");
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->file_hashes.at("a"), "new");
}

TEST(LoadState, RejectsMalformedRecordsWithParseContext) {
  test::TempDir dir;
  const auto path = dir / "state.json";
  struct Case {
    std::string_view text;
    std::string_view message;  // the exact rendering, or empty to check only the context
  };
  // Every case carries the parse state.json context; the rendered text adds the cause, such as a
  // missing or duplicate field or the position of trailing characters.
  const Case cases[] = {
      {"{}", "parse state.json: missing field `last_client_version`"},
      {R"({"last_client_version": 1, "file_hashes": {}, "file_hashes": {}})",
       "parse state.json: duplicate field `file_hashes`"},
      {R"({"last_client_version": 1, "last_client_version": 2})",
       "parse state.json: duplicate field `last_client_version`"},
      {R"({"last_client_version": -1})", ""},
      {R"({"last_client_version": 4294967296})", ""},
      {R"({"last_client_version": 3.0})", ""},
      {R"({"last_client_version": "3"})", ""},
      {R"({"last_client_version": 1, "file_hashes": {"a": 1}})", ""},
      {R"({"last_client_version": 1, "file_hashes": null})", ""},
      {R"({"last_client_version": 1, "updated_at": "yesterday"})", ""},
      {R"({"last_client_version": 1, "updated_at": "2026-02-30T00:00:00Z"})", ""},
      {R"({"last_client_version": 1} x)", "parse state.json: trailing characters at line 1 column 28"},
      {R"({"last_client_version": 1}{})", ""},
      {R"([])", ""},
      {R"([1, {}, null, 4])", ""},
      {R"("text")", ""},
      {R"({"last_client_version": 1)", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    test::write_file(path, c.text);
    auto state = load_state(path);
    ASSERT_FALSE(state.ok()) << c.text;
    // message() returns only the outermost context, so this holds whatever the cause.
    EXPECT_EQ(state.error().message(), "parse state.json") << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(state.error().render(), c.message);
    }
  }
}

TEST(LoadState, InvalidUtf8IsAReadError) {
  test::TempDir dir;
  // The value holds an invalid UTF-8 sequence, which is reported under read state.json rather than
  // parse state.json.
  test::write_file(dir / "s.json", "{\"last_client_version\": 1, \"x\": \"\xC3\x28\"}");
  auto state = load_state(dir / "s.json");
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().message(), "read state.json");
}

TEST(SerializeState, WritesTheSevenLineLayout) {
  LocalState state;
  state.last_client_version = 7;
  // Backslashes and quotes in keys are escaped in the output.
  state.file_hashes["data\\a \"q\".txt"] = "blake3:ab";
  // Whole seconds plus a nanosecond part, here zero, so the time is written without a fraction.
  const UtcTime t{sys_days{2026y / 12 / 13} + 8h + 54min + 15s, 0};
  EXPECT_EQ(serialize_state(state, t),
            "{\n"
            "  \"last_client_version\": 7,\n"
            "  \"file_hashes\": {\n"
            "    \"data\\\\a \\\"q\\\".txt\": \"blake3:ab\"\n"
            "  },\n"
            "  \"updated_at\": \"2026-12-13T08:54:15Z\"\n"
            "}");
  state.file_hashes.clear();
  // An empty map is written inline as {}, and 120000000 nanoseconds becomes .120.
  EXPECT_EQ(
      serialize_state(state, UtcTime{t.seconds, 120'000'000}),
      "{\n  \"last_client_version\": 7,\n  \"file_hashes\": {},\n  \"updated_at\": \"2026-12-13T08:54:15.120Z\"\n}");
}

TEST(Rfc3339, FormatsFractionsWithThreeSixOrNineDigits) {
  const sys_seconds base = sys_days{2026y / 1 / 2} + 3h + 4min + 5s;
  EXPECT_EQ(format_rfc3339_utc({base, 0}), "2026-01-02T03:04:05Z");
  // The fraction uses the fewest groups of three digits that hold it exactly: 7 ms gives 3 digits,
  // 7 µs gives 6 and 700 ns gives 9.
  EXPECT_EQ(format_rfc3339_utc({base, 7'000'000}), "2026-01-02T03:04:05.007Z");
  EXPECT_EQ(format_rfc3339_utc({base, 7'000}), "2026-01-02T03:04:05.000007Z");
  EXPECT_EQ(format_rfc3339_utc({base, 700}), "2026-01-02T03:04:05.000000700Z");
}

// Both ends of the four-digit range, including year 0000 and nine fraction digits, parse and
// format back unchanged.
TEST(Rfc3339, CoversEveryFourDigitYear) {
  for (const std::string_view text :
       {"0000-01-01T00:00:00Z", "9999-12-31T23:59:59.999999999Z", "4052-03-01T08:00:00Z"}) {
    auto parsed = parse_rfc3339(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(format_rfc3339_utc(*parsed), text);
  }
}

TEST(SaveState, CreatesFoldersRoundTripsAndOnlyTheTimeChanges) {
  test::TempDir dir;
  const auto path = dir / "a" / "b" / "state.json";
  LocalState state;
  state.last_client_version = 12;
  state.file_hashes = {{"data\\x.txt", "blake3:00"}, {"y.grf", "FF"}};
  ASSERT_TRUE(save_state(state, path).ok());
  // save_state puts the time stamp only in what it writes.
  EXPECT_FALSE(state.updated_at.has_value());  // the caller's copy is not changed

  auto first = load_state(path);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->last_client_version, 12u);
  EXPECT_EQ(first->file_hashes, state.file_hashes);
  ASSERT_TRUE(first->updated_at.has_value());
  // The stamp is the current time, allowing five seconds of slack.
  EXPECT_LE((floor<seconds>(system_clock::now()) - first->updated_at->seconds).count(), 5);

  ASSERT_TRUE(save_state(*first, path).ok());
  auto second = load_state(path);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->file_hashes, first->file_hashes);
  EXPECT_EQ(second->last_client_version, first->last_client_version);
  // Nothing but the record is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST(SaveState, AFailedSaveLeavesThePreviousFileIntact) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file size limit to make the write fail";
#else
  test::TempDir dir;
  const auto path = dir / "state.json";
  LocalState state;
  state.last_client_version = 1;
  ASSERT_TRUE(save_state(state, path).ok());
  const std::string before = test::read_file(path);

  // The temporary file has a name nobody can claim first: make its write
  // fail instead, with a file size limit of a few bytes.
  state.last_client_version = 2;
  // saved starts as ok, so only a save that reports failure makes the check below pass.
  Status saved = ok();
  {
    // Eight bytes is smaller than any record serialize_state writes, so the write to the temporary
    // file fails.
    const ScopedFileSizeLimit limit(8);
    saved = save_state(state, path);
  }
  EXPECT_FALSE(saved.ok());
  // The earlier file is untouched because the record goes to a temporary file first and only then
  // takes its place.
  EXPECT_EQ(test::read_file(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary file left
#endif
}

// The data folder moved (POSIX: from the current folder to the user's state
// folder): the installed version, the floor of the rollback rule, moves with
// it, once.
TEST(MoveFormerRecords, MovesEachRecordOnceAndNeverOverAnewerOne) {
  test::TempDir dir;
  const auto former = dir / "old" / "srv" / "zupatcher";
  const auto data = dir / "state" / "srv" / "zupatcher";
  test::write_file(former / "state.json", "{\"last_client_version\": 7}");
  test::write_file(former / "launcher.json", "{\"language\": \"en\"}");
  // launcher.json moves byte for byte, without being parsed.
  ASSERT_TRUE(move_former_records(former, data).ok());
  const auto moved = load_state(state_path(data));
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->last_client_version, 7U);
  EXPECT_EQ(test::read_file(data / "launcher.json"), "{\"language\": \"en\"}");
  EXPECT_FALSE(std::filesystem::exists(former / "state.json"));
  EXPECT_FALSE(std::filesystem::exists(former / "launcher.json"));

  // A record left at the old place later never replaces the one in use.
  test::write_file(former / "state.json", "{\"last_client_version\": 2}");
  // A record already in the new folder wins, and the old one is left where it is rather than
  // deleted.
  ASSERT_TRUE(move_former_records(former, data).ok());
  EXPECT_EQ(load_state(state_path(data))->last_client_version, 7U);
  EXPECT_TRUE(std::filesystem::exists(former / "state.json"));

  // Nothing at the old place: nothing to do.
  EXPECT_TRUE(move_former_records(dir / "none", dir / "elsewhere").ok());
  // With nothing to move, the new folder is not created.
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

#ifndef _WIN32
TEST(MoveFormerRecords, ALinkAtTheOldPlaceIsNotFollowed) {
  test::TempDir dir;
  test::write_file(dir / "secret", "{\"last_client_version\": 9}");
  std::filesystem::create_directories(dir / "old");
  // The old state.json is a symbolic link; it is not moved, its target is not copied, and the
  // target stays.
  std::filesystem::create_symlink(dir / "secret", dir / "old" / "state.json");
  ASSERT_TRUE(move_former_records(dir / "old", dir / "data").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "state.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "secret"));
}
#endif

TEST(PrepareWorkDir, RefusesAFileInItsPlaceClearly) {
  test::TempDir dir;
  const auto work = work_dir(dir / "cache", "srv");
  // The whole chain of missing folders is created.
  ASSERT_TRUE(prepare_work_dir(work).ok());
  EXPECT_TRUE(std::filesystem::is_directory(work));
  // A file named zupatcher where the folder should go makes prepare_work_dir refuse.
  test::write_file(dir / "cache2" / "zupatcher", "x");
  const auto refused = prepare_work_dir(work_dir(dir / "cache2", "srv"));
  ASSERT_FALSE(refused.ok());
  // The rendering starts with unsafe work folder and names the part that is not a folder.
  EXPECT_EQ(refused.error().render().rfind("unsafe work folder ", 0), 0U) << refused.error().render();
  EXPECT_NE(refused.error().render().find("zupatcher is not a folder"), std::string::npos);
}

TEST(SaveState, FailsWhenTheFolderCannotBeCreated) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  // The parent is a plain file, so creating the folder fails and the error is returned.
  EXPECT_FALSE(save_state(LocalState{}, dir / "file" / "state.json").ok());
}

}  // namespace
}  // namespace zu
