/*
 * Turns GLFW's most recent error description into text, or else the given fallback.
 */
#include "window/glfw_handles.h"

namespace zu::ui {

std::string glfw_error_text(const char* fallback) {
  const char* description = nullptr;
  glfwGetError(&description);
  return description != nullptr ? std::string(description) : std::string(fallback);
}

}  // namespace zu::ui
