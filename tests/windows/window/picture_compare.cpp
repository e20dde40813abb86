// Compares pictures of the same screens drawn by two builds of the launcher.
//   zu_picture_compare LIST TOLERANCE TILE_TOLERANCE [x,y,width,height ...]
// LIST holds one pair a line: name, first picture, second picture, separated
// by tabs. A pair fails when the sizes differ, a picture cannot be read, a
// channel's mean absolute difference exceeds TOLERANCE, or a tile's exceeds
// TILE_TOLERANCE; the rectangles given are left out (animated areas). Prints
// every pair, worst first, and the failing ones last; exit status 1 when any
// failed, 2 for a malformed command line.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "picture_difference.h"
#include "window/picture.h"
#include "zu/file_io.h"
#include "zu/platform/utf8_path.h"

namespace {

struct Outcome {
  std::string name;
  std::optional<zu::test::PictureDifference> difference;
  std::string problem;  // why the pair could not be compared, or fails
  [[nodiscard]] double score() const { return difference ? difference->worst_channel_mean() : 1e9; }
};

zu::Result<zu::ui::Picture> load(const std::string& file) {
  auto bytes = zu::read_file_text(zu::platform::path_from_utf8(file));
  if (!bytes) return std::move(bytes).error().context(file);
  const std::span<const unsigned char> view(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
  auto picture = zu::ui::decode_picture(view);
  if (!picture) return std::move(picture).error().context(file);
  return picture;
}

Outcome compare(const std::string& name, const std::string& first, const std::string& second,
                const std::vector<zu::test::Mask>& masks, double tolerance, double tile_tolerance) {
  Outcome out{name, std::nullopt, {}};
  auto a = load(first);
  auto b = load(second);
  if (!a || !b) {
    out.problem = (!a ? a.error() : b.error()).render();
    return out;
  }
  out.difference = zu::test::picture_difference(*a, *b, masks);
  if (!out.difference) {
    out.problem = fmt::format("sizes differ: {}x{} and {}x{}", a->width, a->height, b->width, b->height);
  } else if (out.difference->worst_channel_mean() > tolerance) {
    out.problem = fmt::format("a channel's mean difference is above {}", tolerance);
  } else if (out.difference->worst_tile_mean > tile_tolerance) {
    out.problem = fmt::format("a tile's mean difference is above {}", tile_tolerance);
  }
  return out;
}

std::string describe(const Outcome& o) {
  if (!o.difference) return fmt::format("{}: {}", o.name, o.problem);
  const auto& d = *o.difference;
  return fmt::format("{}: mean |difference| R {:.3f} G {:.3f} B {:.3f} A {:.3f}; worst {}x{} tile {:.2f} at ({}, {}){}",
                     o.name, d.channel_mean[0], d.channel_mean[1], d.channel_mean[2], d.channel_mean[3],
                     zu::test::difference_tile, zu::test::difference_tile, d.worst_tile_mean, d.worst_tile_x,
                     d.worst_tile_y, o.problem.empty() ? "" : " — " + o.problem);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: zu_picture_compare LIST TOLERANCE TILE_TOLERANCE [x,y,width,height ...]\n", stderr);
    return 2;
  }
  const double tolerance = std::strtod(argv[2], nullptr);
  const double tile_tolerance = std::strtod(argv[3], nullptr);
  std::vector<zu::test::Mask> masks;
  for (int i = 4; i < argc; ++i) {
    const auto mask = zu::test::parse_mask(argv[i]);
    if (!mask) {
      std::fprintf(stderr, "not a rectangle x,y,width,height: %s\n", argv[i]);
      return 2;
    }
    masks.push_back(*mask);
  }
  std::ifstream list(zu::platform::path_from_utf8(argv[1]));
  if (!list) {
    std::fprintf(stderr, "cannot read the list %s\n", argv[1]);
    return 2;
  }
  std::vector<Outcome> outcomes;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab1 = line.find('\t');
    const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    outcomes.push_back(compare(line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1),
                               masks, tolerance, tile_tolerance));
  }
  if (outcomes.empty()) {
    std::fprintf(stderr, "no pairs in %s\n", argv[1]);
    return 2;
  }
  std::sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.score() > b.score(); });
  for (const auto& o : outcomes) std::printf("%s\n", describe(o).c_str());
  std::string failed;
  std::size_t failures = 0;
  for (const auto& o : outcomes) {
    if (o.problem.empty()) continue;
    failed += (failures++ == 0 ? "" : ", ") + o.name;
  }
  if (failures == 0) {
    std::printf("all %zu pairs within %.2f per channel and %.2f per tile\n", outcomes.size(), tolerance,
                tile_tolerance);
    return 0;
  }
  std::printf("FAIL: %zu of %zu pairs differ, worst first: %s\n", failures, outcomes.size(), failed.c_str());
  return 1;
}
