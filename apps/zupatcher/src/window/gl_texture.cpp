/*
 * Owns one GL texture name. The constructor uploads a picture into it and the destructor deletes
 * it. Moves hand the name over, so only one object holds it.
 */
#include "window/gl_texture.h"

#include <GLFW/glfw3.h>

#include <utility>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace zu::ui {

GlTexture::GlTexture(const Picture& picture) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows of the picture are read tightly packed, with no padding to four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               picture.rgba.data());
  id_ = id;
}

GlTexture::~GlTexture() {
  if (id_ != 0) {
    const GLuint id = id_;
    glDeleteTextures(1, &id);
  }
}

// The swap hands this object's previous name to `other`, whose destructor then deletes it.
GlTexture& GlTexture::operator=(GlTexture&& other) noexcept {
  std::swap(id_, other.id_);
  return *this;
}

}  // namespace zu::ui
