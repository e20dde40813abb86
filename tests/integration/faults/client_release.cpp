#include "client_release.h"

#include <fmt/format.h>

#include <array>

namespace zu::test {
namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::uint64_t seed_of(std::string_view text, std::uint64_t variant) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ variant;
  for (const char c : text) h = (h ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
  return h;
}

// Random bytes, or text made of words, which zlib shrinks: an archive holds both.
std::string make_content(std::uint64_t seed, std::size_t size, bool text) {
  static constexpr std::array<std::string_view, 16> words = {
      "sprite ", "palette ", "map ", "cobalt ", "reach ", "ember ", "vale ",  "guard ",
      "potion ", "quest\n",  "npc ", "shield ", "sword ", "gate ",  "tower ", "river\n"};
  std::string out;
  out.reserve(size + 16);
  std::uint64_t state = seed;
  if (text) {
    while (out.size() < size) {
      std::uint64_t r = splitmix64(state);
      for (int i = 0; i < 8 && out.size() < size; ++i, r >>= 8) out += words[r % words.size()];
    }
  } else {
    while (out.size() < size) {
      const std::uint64_t r = splitmix64(state);
      out.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
  }
  out.resize(size);
  return out;
}

enum class Fate { same, changed, added };

// Adds one file to both releases according to its fate: the new release
// always has it, the old one has the same content, an older one, or none.
struct Sizes {
  std::size_t now;
  std::size_t before;  // in the old release, when it changed
};

void add_file(ClientReleases& releases, PublishedFile file, Sizes size, Fate fate, bool text) {
  file.content = make_content(seed_of(file.path, 8), size.now, text);
  if (fate != Fate::added) {
    PublishedFile old = file;
    if (fate == Fate::changed) old.content = make_content(seed_of(file.path, 7), size.before, text);
    releases.old_files.push_back(std::move(old));
  }
  releases.new_files.push_back(std::move(file));
}

PublishedFile shaped(std::string path, FileTarget target, std::optional<std::string> bundle) {
  PublishedFile f;
  f.path = std::move(path);
  f.target = target;
  if (target == FileTarget::grf) f.target_grf = trial_archive;
  f.bundle = std::move(bundle);
  return f;
}

void add_loose_files(ClientReleases& r) {
  const std::string bundle = "bundles/loose.zpk";
  const auto loose = [&](std::string path, Sizes size, Fate fate, bool text) {
    add_file(r, shaped(std::move(path), FileTarget::filesystem, bundle), size, fate, text);
  };
  loose("Cobalt Reach Embervale.exe", {300 << 10, 280 << 10}, Fate::changed, false);
  for (int i = 0; i < 6; ++i) {
    // conf1 keeps its size: only its content tells it apart.
    const Fate fate = i < 3 ? Fate::changed : Fate::same;
    const std::size_t size = 2000 + 100 * static_cast<std::size_t>(i);
    loose(fmt::format("System/conf{}.lub", i), {size, i == 1 ? size : 1500}, fate, true);
  }
  loose("AI/user.lua", {4000, 4000}, Fate::same, true);
  loose("BGM/01.mp3", {1 << 20, (1 << 20) - 4096}, Fate::changed, false);
  loose("data/sub/deep/readme.txt", {3000, 0}, Fate::added, true);
}

void add_archive_entries(ClientReleases& r, std::uint64_t archive_bytes) {
  // Three folders in name order, one bundle each: a change in the first
  // moves every entry after it in the archive.
  static constexpr std::array<std::string_view, 3> folders = {"model", "sprite", "texture"};
  std::uint64_t state = 0x5eed;
  std::uint64_t total = 0;
  for (std::size_t i = 0; total < archive_bytes; ++i) {
    const auto k = static_cast<std::size_t>(total * folders.size() / archive_bytes);  // equal shares
    const auto size = static_cast<std::size_t>(16 * 1024 + splitmix64(state) % (384 * 1024));
    const auto roll = splitmix64(state) % 100;
    const Fate fate = roll < 55 ? Fate::same : roll < 85 ? Fate::changed : Fate::added;
    const auto old_size = static_cast<std::size_t>(size / 2 + splitmix64(state) % size);
    const std::string path = fmt::format("data\\{}\\e{:04}.bin", folders[k], i);
    add_file(r, shaped(path, FileTarget::grf, fmt::format("bundles/grf-{}.zpk", folders[k])), {size, old_size}, fate,
             i % 2 == 0);
    total += size;
  }
}

}  // namespace

ClientReleases make_client_releases(std::uint64_t archive_bytes) {
  ClientReleases r;
  add_loose_files(r);
  add_archive_entries(r, archive_bytes);
  // Raw files: a large loose one and an archive entry, both older in the old release.
  add_file(r, shaped("video/intro.bik", FileTarget::filesystem, std::nullopt), {2 << 20, 3 << 20}, Fate::changed,
           false);
  add_file(r, shaped("data/palette/main.pal", FileTarget::grf, std::nullopt), {64 << 10, 60 << 10}, Fate::changed,
           true);
  return r;
}

}  // namespace zu::test
