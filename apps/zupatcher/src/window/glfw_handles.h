// GLFW's library and window as owned objects.
#pragma once

#include <GLFW/glfw3.h>

#include <memory>
#include <string>

#include "zu/platform/controller_library.h"

namespace zu::ui {

// The text of GLFW's last error, or `fallback` when it reported none.
std::string glfw_error_text(const char* fallback);

class GlfwLibrary {
 public:
  GlfwLibrary() : ok_(start()) {}
  ~GlfwLibrary() {
    if (ok_) glfwTerminate();
  }
  GlfwLibrary(const GlfwLibrary&) = delete;
  GlfwLibrary& operator=(const GlfwLibrary&) = delete;
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  // The controller library is held first: GLFW frees it in glfwTerminate,
  // which under wine can fault while the program ends.
  static bool start() {
    zu::platform::hold_controller_library();
    return glfwInit() == GLFW_TRUE;
  }

  bool ok_;
};

struct GlfwWindowDeleter {
  void operator()(GLFWwindow* window) const { glfwDestroyWindow(window); }
};
using GlfwWindow = std::unique_ptr<GLFWwindow, GlfwWindowDeleter>;

}  // namespace zu::ui
