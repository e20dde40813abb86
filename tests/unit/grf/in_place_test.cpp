// In-place rewrites: the moves inside the file are ordered so nothing is
// overwritten before it is read, and the file ends up byte for byte as a
// fresh write of the same archive.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>

#include "grf/src/move_plan.h"
#include "grf_fixture.h"
#include "support/temp_dir.h"
#include "zu/grf.h"

namespace zu::test {
namespace {

// Runs the planned moves over a buffer the way the writer runs them over the
// file (each move is a memmove) and checks every destination got its bytes.
void expect_plan_works(const std::vector<GrfMove>& moves, const std::vector<GrfMove>& plan, std::size_t size) {
  Bytes before(size);
  for (std::size_t i = 0; i < size; ++i) before[i] = static_cast<std::uint8_t>(i * 131 + i / 256);
  Bytes after = before;
  for (const auto& m : plan) std::memmove(after.data() + m.to, after.data() + m.from, m.length);
  for (const auto& m : moves) {
    EXPECT_EQ(0, std::memcmp(after.data() + m.to, before.data() + m.from, m.length))
        << "move " << m.from << " -> " << m.to;
  }
}

TEST(GrfMovePlan, JoinsNeighboursThatShiftAlike) {
  const std::vector<GrfMove> moves = {{1000, 2000, 900, 1024}, {2024, 3024, 1000, 1024}, {3048, 4048, 10, 1024}};
  const auto plan = order_moves(moves);
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->size(), 1u);
  EXPECT_EQ((*plan)[0].from, 1000u);
  EXPECT_EQ((*plan)[0].to, 2000u);
  EXPECT_EQ((*plan)[0].length, 2058u);
  expect_plan_works(moves, *plan, 6000);
}

TEST(GrfMovePlan, RightMovesLastFirstThenLeftMovesFirstFirst) {
  // An entry grew (the ones after it move right) while one before it shrank
  // (the ones between move left).
  const std::vector<GrfMove> moves = {{3000, 2000, 500, 1024},
                                      {4024, 3024, 500, 1024},  // left by 1000
                                      {6000, 7000, 900, 1024},
                                      {8000, 9000, 900, 1024}};  // right by 1000, apart
  const auto plan = order_moves(moves);
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->size(), 3u);
  EXPECT_EQ((*plan)[0].to, 9000u);
  EXPECT_EQ((*plan)[1].to, 7000u);
  EXPECT_EQ((*plan)[2].to, 2000u);
  expect_plan_works(moves, *plan, 12000);
}

TEST(GrfMovePlan, DropsMovesThatStay) { EXPECT_TRUE(order_moves({{46, 46, 100, 1024}, {2000, 2000, 0, 0}})->empty()); }

TEST(GrfMovePlan, RefusesASwap) {
  EXPECT_FALSE(order_moves({{46, 1070, 1000, 1024}, {1070, 46, 1000, 1024}}).has_value());
}

// Random layouts: whenever a plan comes back it must be right, and when the
// old order is the new order there is always a plan.
TEST(GrfMovePlan, RandomLayouts) {
  std::mt19937 rng(1234);
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    const int n = 1 + static_cast<int>(rng() % 8);
    const bool keep_order = round % 2 == 0;
    std::vector<std::uint64_t> lengths(n);
    for (auto& l : lengths) l = rng() % 3000;
    // Old positions: in order or shuffled, with gaps of any size.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (!keep_order) std::shuffle(order.begin(), order.end(), rng);
    std::vector<std::uint64_t> from(n);
    std::uint64_t at = rng() % 100;
    for (const int i : order) {
      from[i] = at;
      at += lengths[i] + rng() % 2500;
    }
    // New positions: back to back in 1024-byte slots.
    std::vector<GrfMove> moves;
    std::uint64_t to = 46;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t slot = (lengths[i] + 1023) / 1024 * 1024;
      moves.push_back({from[i], to, lengths[i], slot});
      to += slot;
    }
    const auto plan = order_moves(moves);
    if (keep_order) {
      ASSERT_TRUE(plan.has_value()) << "round " << round;
    }
    if (!plan) {
      ++refused;
      continue;
    }
    expect_plan_works(moves, *plan, static_cast<std::size_t>(std::max(at, to) + 4096));
  }
  EXPECT_GT(refused, 0);  // shuffled layouts do need the fallback sometimes
}

// A foreign archive: entries stored out of name order, with junk between
// them, sometimes two records sharing bytes.
CraftedArchive foreign_archive(std::mt19937& rng) {
  CraftedArchive a;
  const int n = 1 + static_cast<int>(rng() % 10);
  a.data = random_bytes(rng() % 300, rng());
  for (int i = 0; i < n; ++i) {
    const std::string name = "File" + std::to_string(rng() % 50) + ".BIN";
    const std::size_t size = rng() % 4000;
    RawRecord& r = (rng() % 3 == 0) ? a.add_compressed(name, Bytes(size + 1, static_cast<std::uint8_t>(i)))
                                    : a.add_stored(name, random_bytes(size + 1, rng()));
    r.aligned_size = r.compressed_size;
    const Bytes junk = random_bytes(rng() % 1500, rng());
    a.data.resize(r.offset - 46 + r.compressed_size);       // drop the zero padding...
    a.data.insert(a.data.end(), junk.begin(), junk.end());  // ...and leave junk instead
  }
  std::shuffle(a.records.begin(), a.records.end(), rng);
  if (a.records.size() > 1 && rng() % 2 == 0) {
    RawRecord twin = a.records[0];
    twin.name = "twin.bin";
    a.records.push_back(twin);
  }
  return a;
}

void mutate(GrfArchive& archive, std::mt19937& rng) {
  for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
    const std::size_t size = rng() % 6000;
    const Bytes content = rng() % 2 ? random_bytes(size, rng()) : Bytes(size, 'c');
    auto entry = make_entry("file" + std::to_string(rng() % 60) + ".bin", content).value();
    archive.entries.insert_or_assign(entry.name, std::move(entry));
  }
  if (!archive.entries.empty() && rng() % 3 == 0) {
    archive.entries.erase(std::next(archive.entries.begin(), static_cast<long>(rng() % archive.entries.size())));
  }
}

TEST(GrfInPlace, MatchesAFreshWriteOfTheSameArchive) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    TempDir dir;
    const auto path = dir / "data.grf";
    foreign_archive(rng).write(path);
    for (int step = 0; step < 4; ++step) {
      auto archive = open_archive(path);
      ASSERT_TRUE(archive.ok()) << archive.error().render();
      mutate(*archive, rng);
      ASSERT_TRUE(write_archive(*archive, dir / "fresh.grf").ok());
      ASSERT_TRUE(write_archive(*archive, path).ok());
      ASSERT_EQ(read_bytes(path), read_bytes(dir / "fresh.grf")) << "round " << round << " step " << step;
      ASSERT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));
    }
  }
}

TEST(GrfInPlace, SwappedEntriesGoThroughTheScratchFile) {
  TempDir dir;
  CraftedArchive a;
  a.add_stored("b", random_bytes(1000, 1));
  a.add_stored("a", random_bytes(1000, 2));
  a.write(dir / "data.grf");
  auto archive = open_archive(dir / "data.grf").value();
  ASSERT_TRUE(write_archive(archive, dir / "fresh.grf").ok());
  ASSERT_TRUE(write_archive(archive, dir / "data.grf").ok());
  EXPECT_EQ(read_bytes(dir / "data.grf"), read_bytes(dir / "fresh.grf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data.grf.tmp"));
}

// Shifts of a megabyte and more take the kernel-copy path, in pieces no
// longer than the shift.
TEST(GrfInPlace, LargeShiftsBothWays) {
  TempDir dir;
  const auto path = dir / "data.grf";
  for (const char* name : {"m1", "m2", "m3"}) {
    ASSERT_TRUE(put_entry(path, name, random_bytes(1536 * 1024, name[1]), false).ok());
  }
  for (const std::size_t size : {std::size_t{2} << 20, std::size_t{10}, std::size_t{5} << 20}) {
    auto archive = open_archive(path).value();
    auto entry = make_entry("a", random_bytes(size, static_cast<std::uint32_t>(size))).value();
    archive.entries.insert_or_assign(entry.name, std::move(entry));
    ASSERT_TRUE(write_archive(archive, dir / "fresh.grf").ok());
    ASSERT_TRUE(write_archive(archive, path).ok());
    ASSERT_EQ(read_bytes(path), read_bytes(dir / "fresh.grf")) << size;
  }
  EXPECT_EQ(read_entry(path, "m2").value(), random_bytes(1536 * 1024, '2'));
}

}  // namespace
}  // namespace zu::test
