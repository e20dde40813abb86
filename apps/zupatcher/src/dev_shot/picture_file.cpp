/*
 * Encodes an RGBA buffer in memory with stb_image_write, in the format chosen by the path's
 * extension, then writes the bytes to the file in one go. The format and buffer size are checked
 * first. The file is opened only after encoding has succeeded, so a failed encode never truncates
 * an existing file.
 */
#include "dev_shot/picture_file.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "zu/platform/utf8_path.h"

namespace zu::dev_shot {
namespace {

// Sink for stb's write-to-function callbacks: each chunk is appended to the vector passed as
// context.
void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

Result<std::vector<unsigned char>> encode(PictureFormat format, int w, int h, std::span<const std::uint8_t> rgba) {
  std::vector<unsigned char> out;
  int ok = 0;
  switch (format) {
    // The row stride is w·4 bytes: rows are tightly packed with four channels each.
    case PictureFormat::png: ok = stbi_write_png_to_func(append_bytes, &out, w, h, 4, rgba.data(), w * 4); break;
    // 92 is stb's JPEG quality setting, on its 1–100 scale.
    case PictureFormat::jpeg: ok = stbi_write_jpg_to_func(append_bytes, &out, w, h, 4, rgba.data(), 92); break;
    case PictureFormat::bmp: ok = stbi_write_bmp_to_func(append_bytes, &out, w, h, 4, rgba.data()); break;
  }
  // stb returns 0 when encoding fails.
  if (ok == 0) return Error("cannot encode the picture");
  return out;
}

}  // namespace

std::optional<PictureFormat> picture_format_for(const std::filesystem::path& path) {
  // extension() keeps the dot, so the comparisons include it. Lowering byte by byte folds only
  // ASCII letters.
  std::string ext = platform::path_to_utf8(path.extension());
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".png") return PictureFormat::png;
  if (ext == ".jpg" || ext == ".jpeg") return PictureFormat::jpeg;
  if (ext == ".bmp") return PictureFormat::bmp;
  return std::nullopt;
}

Status write_picture(const std::filesystem::path& path, int width, int height, std::span<const std::uint8_t> rgba) {
  const auto format = picture_format_for(path);
  if (!format) return Error("unsupported picture format for '" + platform::path_to_utf8(path) + "'");
  // Example: a 2×3 picture needs exactly 24 bytes. The product is computed in size_t rather than
  // int.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return Error("empty picture");
  }
  ZU_TRY_ASSIGN(const auto bytes, encode(*format, width, height, rgba));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Error("cannot create '" + platform::path_to_utf8(path) + "'");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, so a failure while flushing on close is reported too.
  if (!out) return Error("cannot write '" + platform::path_to_utf8(path) + "'");
  return ok();
}

std::string save_failure_line(const Error& error) { return "no se pudo guardar la captura: " + error.render() + "\n"; }

}  // namespace zu::dev_shot
