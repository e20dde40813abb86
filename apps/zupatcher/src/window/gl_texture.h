// An OpenGL texture owned by one object.
#pragma once

#include <cstdint>

#include "window/window_options.h"

namespace zu::ui {

class GlTexture {
 public:
  GlTexture() = default;
  // Uploads RGBA with linear filtering, clamped edges and no mipmaps. Needs a
  // current GL context.
  explicit GlTexture(const Picture& picture);
  ~GlTexture();
  GlTexture(GlTexture&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  GlTexture& operator=(GlTexture&& other) noexcept;
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;

  [[nodiscard]] std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_ = 0;
};

}  // namespace zu::ui
