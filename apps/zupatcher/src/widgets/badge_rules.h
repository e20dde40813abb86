// The server status pill: colours per status and the pulsing dot.
#pragma once

#include "widgets/color.h"
#include "widgets/geometry.h"
#include "widgets/gradient.h"

namespace zu::ui {

// What the badge shows; Disabled draws nothing.
enum class BadgeKind { disabled, online, offline, checking };

struct BadgeLook {
  Gradient body;
  Rgba border;
  Rgba dot;
  Rgba text;
};

BadgeLook badge_look(BadgeKind kind);

struct BadgePulse {
  Vec2 center;
  float halo_radius = 0;
  Rgba halo;
  float dot_radius = 3.4F;
};
// q = 0.5 + 0.5·sin(2.4·time): a halo of radius 5 + 2.5q at (left + 14,
// centre y) in the dot colour scaled by 0.18 + 0.12q.
BadgePulse badge_pulse(const Rect& rect, Rgba dot, float time);

}  // namespace zu::ui
