// Generates the launcher's art: assets/background.jpg (the key art) and
// assets/icon.png (the window icon).
//   zu_art <output folder> <title font .ttf> [<preview folder>]
// The preview folder, when given, receives PNG copies to look at.
#include <cstdio>
#include <string>

#include "scenes.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR TITLE_FONT.ttf [PREVIEW_DIR]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const art::Image icon = art::make_icon();
  if (!art::write_png(out + "/icon.png", icon)) {
    std::fprintf(stderr, "cannot write %s/icon.png\n", out.c_str());
    return 1;
  }
  const art::Image background = art::make_background(argv[2]);
  if (background.w == 0 || !art::write_jpeg(out + "/background.jpg", background, 90)) {
    std::fprintf(stderr, "cannot write %s/background.jpg\n", out.c_str());
    return 1;
  }
  if (argc == 4) {
    const std::string preview = argv[3];
    art::write_png(preview + "/background.png", background);
    art::write_png(preview + "/background_half.png", art::downscale_half(background));
    art::write_png(preview + "/background_city.png", art::crop(background, 480, 300, 900, 460));
    art::write_png(preview + "/background_logo.png", art::crop(background, 380, 0, 900, 300));
  }
  return 0;
}
