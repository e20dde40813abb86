// Makes the Windows pictures of the programs and the installer from the
// launcher's art, at build and package time:
//   zu_windows_art icon SOURCE.png OUT.ico
//     the icon in 16 to 256 px (SOURCE is square; sizes above its own are
//     left out, a source under 16 px is the one image)
//   zu_windows_art picture SOURCE OUT.bmp WIDTH HEIGHT [FOCUS_X FOCUS_Y [ZOOM]]
//     SOURCE (JPEG or PNG) cropped to the picture's shape around the focus
//     (fractions of its width and height, default the centre), the largest
//     such part divided by ZOOM (default 1), and scaled;
//     OUT ending in .png writes a PNG instead, to look at
#include <stb_image.h>
#include <stb_image_resize.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bmp.h"
#include "fit.h"
#include "ico.h"

namespace {

// The sizes Windows asks for at 100 % to 200 % scaling (small icons 16–32,
// large 32–64, the file manager's views up to 256).
constexpr int kIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

struct Loaded {
  int w = 0, h = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
};

Loaded load(const std::string& path, int channels) {
  Loaded image;
  int file_channels = 0;
  image.px.reset(stbi_load(path.c_str(), &image.w, &image.h, &file_channels, channels));
  if (!image.px) throw std::runtime_error("cannot read " + path + ": " + stbi_failure_reason());
  return image;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Scales a region of an image with `channels` channels (alpha last when 4),
// filtering in linear light.
std::vector<std::uint8_t> scale(const Loaded& image, int channels, windows_art::Rect from, int w, int h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * channels);
  const unsigned char* start = image.px.get() + (static_cast<std::size_t>(from.y) * image.w + from.x) * channels;
  if (stbir_resize_uint8_srgb(start, from.w, from.h, image.w * channels, out.data(), w, h, w * channels, channels,
                              channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0) == 0) {
    throw std::runtime_error("scaling failed");
  }
  return out;
}

void make_icon(const std::string& source, const std::string& out) {
  const Loaded image = load(source, 4);
  if (image.w != image.h) throw std::runtime_error(source + " is not square");
  std::vector<windows_art::Rgba> images;
  for (const int size : kIconSizes) {
    if (size <= image.w) images.push_back({size, scale(image, 4, {0, 0, image.w, image.h}, size, size)});
  }
  if (images.empty()) images.push_back({image.w, scale(image, 4, {0, 0, image.w, image.h}, image.w, image.w)});
  write_file(out, windows_art::encode_ico(images));
}

void make_picture(const std::string& source, const std::string& out, int w, int h, double fx, double fy, double zoom) {
  if (w < 1 || h < 1 || w > 4096 || h > 4096) throw std::runtime_error("the picture's size must be 1 to 4096 px");
  const Loaded image = load(source, 3);
  const windows_art::Rect crop = windows_art::cover_crop(image.w, image.h, w, h, fx, fy, zoom);
  const auto rgb = scale(image, 3, crop, w, h);
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0) {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    write_file(out, windows_art::encode_png(w, h, rgba));
  } else {
    write_file(out, windows_art::encode_bmp(w, h, rgb));
  }
}

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s icon SOURCE.png OUT.ico\n"
               "       %s picture SOURCE OUT.bmp WIDTH HEIGHT [FOCUS_X FOCUS_Y [ZOOM]]\n",
               self, self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 3 && args[0] == "icon") {
      make_icon(args[1], args[2]);
    } else if (args.size() >= 5 && args.size() <= 8 && args.size() != 6 && args[0] == "picture") {
      const double fx = args.size() >= 7 ? std::stod(args[5]) : 0.5;
      const double fy = args.size() >= 7 ? std::stod(args[6]) : 0.5;
      const double zoom = args.size() == 8 ? std::stod(args[7]) : 1.0;
      make_picture(args[1], args[2], std::stoi(args[3]), std::stoi(args[4]), fx, fy, zoom);
    } else {
      return usage(argv[0]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zu_windows_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
