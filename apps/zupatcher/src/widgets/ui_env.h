// What painted elements need from the frame around them: fonts, the clock,
// whether animation is on, and a way to ask for the next frame.
#pragma once

#include <chrono>

namespace zu::ui {

class FontSet;

class RepaintScheduler {
 public:
  virtual ~RepaintScheduler() = default;
  // Asks for a frame no later than `delay` from now (0: at once).
  virtual void repaint_after(std::chrono::milliseconds delay) = 0;
};

struct UiEnv {
  const FontSet& fonts;
  RepaintScheduler& repaint;
  float time = 0;       // the toolkit's clock, in seconds
  bool animate = true;  // animated elements ask for their next frame only while true
};

}  // namespace zu::ui
