// The key art: a bright sky over a city of blue-roofed, gold-trimmed spires,
// hazy with distance, adventurers on a ledge in the foreground looking at it,
// and the server's gold title under a crown in the upper centre.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "gold.h"
#include "noise.h"
#include "scenes.h"
#include "text.h"

namespace art {
namespace {

// Pixel size of the key art. Most placements are fractions of these, while small details such as
// figures, windows and merlons are in pixels and do not scale with them.
constexpr int W = 1672;
constexpr int H = 941;
constexpr float Wf = W;
constexpr float Hf = H;

// Sun position, about (978, 470); the sky glow, rays, cloud lighting, haze tint, lake glitter and
// the archer's placement all refer to it.
const P sun{0.585F * Wf, 0.50F * Hf};

Color sky_at(float x, float y) {
  // t runs from 0 at the top to 1 at the bottom: deep to mid blue by t = 0.45, then to a pale
  // horizon reached at t = 0.66 (row 621), flat below that.
  const float t = y / Hf;
  Color c;
  if (t < 0.45F) {
    c = mix(rgb(34, 92, 176), rgb(92, 156, 222), smoothstep(0.0F, 0.45F, t));
  } else {
    c = mix(rgb(92, 156, 222), rgb(236, 232, 214), smoothstep(0.45F, 0.66F, t));
  }
  // Warm light around the sun, wide and soft.
  const float dx = (x - sun.x) / Wf, dy = (y - sun.y) / Hf;
  // Distances are fractions of width and height; dy weighs about twice as much as dx, so the glow
  // spreads wider than it is tall.
  const float d2 = dx * dx * 1.6F + dy * dy * 3.0F;
  // Two falloffs add up, a broad warm halo (rate 9) and a tight white core (rate 90); at the sun
  // itself they add 0.55 and 0.9 of their colours.
  c = c + rgb(255, 226, 170) * (0.55F * std::exp(-d2 * 9.0F));
  c = c + rgb(255, 250, 235) * (0.9F * std::exp(-d2 * 90.0F));
  // Alpha is set back to 1 after the additions, as every painter here does after blending colours.
  c.a = 1.0F;
  return c;
}

// Haze colour at height y: what distance fades everything towards.
Color haze_at(float x, float y) {
  // Bluer high up and greyer low down, switching between rows 0.30H and 0.70H, with a warm column
  // under the sun.
  Color c = mix(rgb(150, 186, 226), rgb(206, 214, 222), smoothstep(0.30F * Hf, 0.70F * Hf, y));
  const float dx = (x - sun.x) / Wf;
  c = c + rgb(255, 214, 150) * (0.18F * std::exp(-dx * dx * 14.0F));
  c.a = 1.0F;
  return c;
}

// Writes every pixel, so all later painters only blend over it.
void paint_sky(Image& img) {
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) img.at(x, y) = sky_at(static_cast<float>(x), static_cast<float>(y));
  }
}

// Soft shafts of light fanning out from the sun.
void paint_rays(Image& img) {
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const float dx = static_cast<float>(x) - sun.x, dy = static_cast<float>(y) - sun.y;
      // dy > 0 means below the sun, because y grows downwards, so rays appear only above it.
      if (dy > 0) continue;
      const float angle = std::atan2(dy, dx);
      // Noise sampled along the angle varies brightness by direction only, which reads as shafts;
      // cubing it thins them into separate beams.
      const float shafts = std::pow(fbm1(angle * 9.0F + 40.0F, 3, 7), 3.0F) * 2.2F;
      const float dist = std::sqrt(dx * dx + dy * dy) / Wf;
      // Fades with distance and, through the smoothstep, to nothing within 0.05 of the width
      // (about 84 px) of the sun, so the bright core is not doubled.
      const float fall = std::exp(-dist * 2.6F) * smoothstep(0.0F, 0.05F, dist);
      const float k = shafts * fall * 0.16F;
      Color& p = img.at(x, y);
      p = p + rgb(255, 238, 200) * k;
      p.a = 1.0F;
    }
  }
}

// Cumulus banks: fractal density, lit from the sun side, shaded beneath.
void paint_clouds(Image& img) {
  // Clouds stop at 0.62H, the base line of the mountain range painted next.
  for (int y = 0; y < static_cast<int>(0.62F * Hf); ++y) {
    for (int x = 0; x < W; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Two bands of clouds: high thin streaks and a low heap over the horizon.
      const float high = smoothstep(0.02F * Hf, 0.10F * Hf, fy) * (1.0F - smoothstep(0.18F * Hf, 0.30F * Hf, fy));
      // Each band is a rising smoothstep times a falling one, so cloud fades in and out vertically
      // and never ends in a hard line.
      const float low = smoothstep(0.30F * Hf, 0.42F * Hf, fy) * (1.0F - smoothstep(0.52F * Hf, 0.60F * Hf, fy));
      // The x frequency is far below the y frequency, giving flat streaks; seeds 11 and 23 and
      // these scales are repeated for the sun-side samples, which must match them.
      const float n_high = fbm(fx * 0.0026F, fy * 0.011F, 6, 11);
      const float n_low = fbm(fx * 0.0034F, fy * 0.0085F, 6, 23);
      // Clouds thin out over the logo in the upper centre.
      const float lx = (fx - 0.5F * Wf) / (0.36F * Wf), ly = (fy - 0.19F * Hf) / (0.17F * Hf);
      // A Gaussian dip centred on the logo: 0.45 at its centre and near 1 far away; it thins the
      // high band only.
      const float logo_clear = 1.0F - 0.55F * std::exp(-(lx * lx + ly * ly));
      const float d_high = smoothstep(0.50F, 0.78F, n_high) * high * 0.75F * logo_clear;
      const float d_low = smoothstep(0.44F, 0.72F, n_low) * low;
      const float density = std::clamp(d_high + d_low, 0.0F, 1.0F);
      // Near-empty pixels are skipped, which saves the two extra noise evaluations of the lighting
      // below.
      if (density <= 0.002F) continue;
      // Light: how much denser the cloud is away from the sun than towards it.
      const float tx = (sun.x - fx) / Wf, ty = (sun.y - fy) / Hf;
      const float tl = std::max(std::sqrt(tx * tx + ty * ty), 1e-3F);
      // A point 10 px towards the sun, where both densities are sampled again with the same seeds
      // and scales.
      const float sx = fx + tx / tl * 10.0F, sy = fy + ty / tl * 10.0F;
      const float toward = smoothstep(0.44F, 0.72F, fbm(sx * 0.0034F, sy * 0.0085F, 6, 23)) * low +
                           smoothstep(0.50F, 0.78F, fbm(sx * 0.0026F, sy * 0.011F, 6, 11)) * high * 0.75F;
      // Denser here than towards the sun means an edge facing the light: 0.5 against 0.3 gives
      // 0.62 + 0.44, clamped to 1; the reverse, 0.3 against 0.5, gives 0.18, a shaded side.
      const float lit = std::clamp(0.62F + (density - toward) * 2.2F, 0.0F, 1.0F);
      // Only in the low band, and from row 0.32H downwards, the shade turns pinker towards the
      // cloud bases.
      const float below = smoothstep(0.0F, 1.0F, (fy / Hf - 0.32F) * 4.0F) * low;
      Color shade = mix(rgb(150, 166, 206), rgb(196, 180, 196), below);
      Color light = rgb(255, 252, 244);
      const float dsun = std::hypot((fx - sun.x) / Wf, (fy - sun.y) / Hf);
      light = mix(light, rgb(255, 226, 170), std::exp(-dsun * 6.0F) * 0.7F);
      Color c = mix(shade, light, lit);
      Color& p = img.at(x, y);
      // Opacity is capped at 0.95, so even the densest cloud lets a little sky through.
      const float a = std::clamp(density * 1.15F, 0.0F, 0.95F);
      p = mix(p, c, a);
      p.a = 1.0F;
    }
  }
}

// A mountain range: ridge from 1-D noise, faded into the haze by `depth`.
void paint_range(Image& img, float base, float amplitude, float freq, std::uint32_t seed, float depth,
                 Color near_color) {
  Path ridge;
  // The outline starts and ends 10 px outside the image, below the bottom edge, so the filled
  // shape covers everything under the ridge.
  ridge.move_to({-10, Hf + 10});
  for (int x = -10; x <= W + 10; x += 4) {
    const float fx = static_cast<float>(x);
    const float n = fbm1(fx * freq, 5, seed);
    // The 1.6 power flattens low values more than high ones: a noise value of 0.5 gives a peak
    // term of about 0.33, and 0.9 gives about 0.84, so peaks stand out over broader valleys.
    const float peak = std::pow(n, 1.6F);
    ridge.line_to({fx, base - amplitude * peak});
  }
  ridge.line_to({Wf + 10, Hf + 10}).close();
  const Mask m = fill(ridge, W, H);
  composite(img, m, [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Lighter on the slopes facing the sun, a little texture, fading at the base.
    const float tex = fbm(fx * 0.02F, fy * 0.02F, 3, seed + 5) - 0.5F;
    Color c = near_color * (1.0F + tex * 0.25F);
    // Mist grows from 0.4 of the amplitude above the base to 10 px below it and adds at most 0.35
    // to the haze mix.
    const float mist = smoothstep(base - amplitude * 0.4F, base + 10, fy) * 0.35F;
    c = mix(c, haze_at(fx, fy), std::clamp(depth + mist, 0.0F, 1.0F));
    c.a = 1.0F;
    return c;
  });
}

// Placement of one spire; the six-value initialisers used for walls, houses and the hall leave
// both flags false.
struct Tower {
  float cx;     // centre
  float width;  // of the body
  float base;   // ground line (bottom of the body)
  float top;    // where the roof starts
  float roof;   // roof height
  float depth;  // 0 near … 1 lost in the haze
  bool banner = false;
  bool gold_roof = false;
};

Color stone(float x, float y, const Tower& t) {
  // Round tower: light comes from behind right, so the front is in soft shade
  // with a bright rim on the right edge.
  const float u = (x - (t.cx - t.width / 2)) / t.width;  // 0..1 across
  const float lit = smoothstep(0.45F, 0.95F, u);
  // Brightest mid-body (0.9 at u = 0.5) and dimmest at the sides (0.55), which suggests a round
  // surface.
  const float round = 0.55F + 0.35F * std::sin(u * std::numbers::pi_v<float>);
  Color c = mix(rgb(96, 108, 146), rgb(236, 222, 196), lit) * round;
  c = c + rgb(255, 214, 150) * (smoothstep(0.88F, 1.0F, u) * 0.35F);
  // Darker near the ground, where the walls shade the towers.
  c = c * (1.0F - 0.25F * smoothstep(t.top, t.base, y));
  // Courses of masonry.
  const float course = std::fmod(y, 7.0F) < 1.0F ? 0.9F : 1.0F;
  // A 7-px period with one darker row at 90% draws the masonry courses.
  c = c * course;
  const float tex = fbm(x * 0.08F, y * 0.05F, 3, 91) - 0.5F;
  c = c * (1.0F + tex * 0.18F);
  // Depth blends the finished stone towards the haze: 0 keeps the stone, 1 makes it pure haze.
  c = mix(c, haze_at(x, y), t.depth);
  c.a = 1.0F;
  return c;
}

Color roof_color(float x, float y, const Tower& t) {
  // u spans the roof's overhang, 0.62 of the body width on each side of the centre; v is 0 at the
  // apex and 1 at the eaves.
  const float u = (x - (t.cx - t.width * 0.62F)) / (t.width * 1.24F);
  const float v = (y - (t.top - t.roof)) / t.roof;
  if (t.gold_roof) {
    // Gilded: bright where the light glances off the right flank.
    Color c = gold_at(y, t.top - t.roof * 1.2F, t.top + t.roof * 0.4F, 0) * (0.95F + 0.5F * smoothstep(0.5F, 0.95F, u));
    // Seams every 7 px, mirrored about the centre line through the abs.
    const float seam = std::fmod(std::abs(x - t.cx) * 1.2F + y * 0.2F, 7.0F) < 1.0F ? 0.85F : 1.0F;
    // Gold fades less with depth (0.8) than stone does, so gilded roofs stay visible far away.
    c = mix(c * seam, haze_at(x, y), t.depth * 0.8F);
    c.a = 1.0F;
    return c;
  }
  Color c = mix(rgb(38, 86, 182), rgb(18, 40, 104), v * 0.6F);
  // Glancing light on the right flank, a slate pattern.
  c = c + rgb(120, 170, 255) * (smoothstep(0.62F, 0.95F, u) * 0.45F);
  // The abs term slants the slate rows downwards from the centre to both sides; one row in six is
  // darker.
  const float slate = std::fmod(y + std::abs(x - t.cx) * 0.5F, 6.0F) < 1.0F ? 0.8F : 1.0F;
  c = c * slate;
  c = mix(c, haze_at(x, y), t.depth * 0.85F);
  c.a = 1.0F;
  return c;
}

Color gold_trim(float x, float y, float depth) {
  // Gold evaluated at the middle of a 6-px span around y, dimmed to 90%.
  Color c = gold_at(y, y - 3, y + 3, 0) * 0.9F;
  c = mix(c, haze_at(x, y), depth * 0.7F);
  c.a = 1.0F;
  return c;
}

void paint_tower(Image& img, const Tower& t) {
  const float l = t.cx - t.width / 2, r = t.cx + t.width / 2;
  // Body with a slight taper.
  const Mask body = fill(Path().polygon({{l - 1, t.base}, {l + 1, t.top}, {r - 1, t.top}, {r + 1, t.base}}), W, H);
  composite(img, body, [&](int x, int y) { return stone(static_cast<float>(x), static_cast<float>(y), t); });
  // Windows: warm slits in a few rows.
  const float win_w = std::max(1.5F, t.width * 0.09F);
  // Rows start half a width below the roof and stop 0.6 widths above the ground, 1.1 widths apart:
  // a 24-px tower with top 475 and base 626 gets rows near 487, 514, 540, 566 and 593.
  for (float y = t.top + t.width * 0.5F; y < t.base - t.width * 0.6F; y += t.width * 1.1F) {
    for (int k = -1; k <= 1; k += 2) {
      const float wx = t.cx + static_cast<float>(k) * t.width * 0.2F;
      const Mask win = fill(Path().rounded_rect(wx - win_w / 2, y, wx + win_w / 2, y + win_w * 2.6F, win_w / 2), W, H);
      composite(img, win, [&](int x, int yy) {
        // The right slit (k = 1) mixes 0.35 towards the dark colour and the left one 0.65, so
        // windows on the lit side glow brighter.
        Color c = mix(rgb(255, 210, 120), rgb(60, 52, 64), 0.35F + 0.3F * (k > 0 ? 0.0F : 1.0F));
        c = mix(c, haze_at(static_cast<float>(x), static_cast<float>(yy)), t.depth);
        c.a = 1.0F;
        return c;
      });
    }
  }
  // Gold band under the roof and the conical roof itself.
  const float over = t.width * 0.14F;
  const Mask band = fill(Path().rect(l - over * 0.6F, t.top - 2.5F, r + over * 0.6F, t.top + 2.0F), W, H);
  composite(img, band, [&](int x, int y) { return gold_trim(static_cast<float>(x), static_cast<float>(y), t.depth); });
  Path roof;
  // Two quadratics meet at the apex, roof height above the roof line; their control points lie
  // inside the straight sides, giving a concave spire.
  roof.move_to({l - over, t.top - 2})
      .quad_to({t.cx - t.width * 0.2F, t.top - t.roof * 0.45F}, {t.cx, t.top - t.roof})
      .quad_to({t.cx + t.width * 0.2F, t.top - t.roof * 0.45F}, {r + over, t.top - 2})
      .close();
  const Mask roof_mask = fill(roof, W, H);
  composite(img, roof_mask, [&](int x, int y) { return roof_color(static_cast<float>(x), static_cast<float>(y), t); });
  // Gold finial: a thin spike with a ball.
  const float fh = t.roof * 0.22F + 4;
  const float fw = std::max(1.0F, t.width * 0.05F);
  const Mask finial =
      unite(fill(Path().polygon(
                     {{t.cx - fw, t.top - t.roof + 1}, {t.cx, t.top - t.roof - fh}, {t.cx + fw, t.top - t.roof + 1}}),
                 W, H),
            fill(Path().circle({t.cx, t.top - t.roof - fh * 0.45F}, fw * 1.6F), W, H));
  composite(img, finial,
            [&](int x, int y) { return gold_trim(static_cast<float>(x), static_cast<float>(y), t.depth * 0.8F); });
  if (t.banner) {
    // The banner flies to the right from near the finial's top, 0.9 of the body width long and
    // about 9 px tall, blue above and gold along its lower edge.
    const float by = t.top - t.roof - fh * 0.8F;
    const float bl = t.width * 0.9F;
    Path flag;
    flag.move_to({t.cx + 1, by})
        .quad_to({t.cx + bl * 0.5F, by - 4}, {t.cx + bl, by + 2})
        .line_to({t.cx + bl * 0.8F, by + 5})
        .line_to({t.cx + bl, by + 9})
        .quad_to({t.cx + bl * 0.5F, by + 6}, {t.cx + 1, by + 9})
        .close();
    composite(img, fill(flag, W, H), [&](int x, int y) {
      Color c = mix(rgb(40, 80, 190), rgb(230, 190, 90), smoothstep(by + 6, by + 9, static_cast<float>(y)));
      c = mix(c, haze_at(static_cast<float>(x), static_cast<float>(y)), t.depth);
      c.a = 1.0F;
      return c;
    });
  }
}

// A stretch of crenellated wall between two x positions.
void paint_wall(Image& img, float x0, float x1, float base, float top, float depth) {
  Path wall;
  wall.move_to({x0, base}).line_to({x0, top});
  // top lies above base, so top - base is negative and the factor -0.18 makes it positive: a 28-px
  // wall gets merlons about 5 px wide, never under 4.
  const float merlon = std::max(4.0F, (top - base) * -0.18F);
  // Each step draws one merlon up, across and down, then an equal gap along the top; min() keeps
  // the last one inside x1.
  for (float x = x0; x < x1; x += merlon * 2) {
    wall.line_to({x, top - merlon})
        .line_to({std::min(x + merlon, x1), top - merlon})
        .line_to({std::min(x + merlon, x1), top});
    wall.line_to({std::min(x + 2 * merlon, x1), top});
  }
  wall.line_to({x1, base}).close();
  const Tower proxy{(x0 + x1) / 2, x1 - x0, base, top, 0, depth};
  composite(img, fill(wall, W, H), [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    Color c = rgb(150, 158, 182) * (0.75F + 0.1F * (fbm(fx * 0.05F, fy * 0.08F, 3, 77) - 0.5F));
    c = c * (std::fmod(fy, 6.0F) < 1.0F ? 0.9F : 1.0F);
    c = mix(c, haze_at(fx, fy), proxy.depth);
    c.a = 1.0F;
    return c;
  });
}

// Roofs of houses inside the walls, peeking over the battlements.
void paint_houses(Image& img, float x0, float x1, float wall_top, float depth, std::uint32_t seed) {
  float x = x0;
  int i = 0;
  while (x < x1) {
    // Widths fall in 12 to 28 px and heights in 8 to 24, each from a different hash of seed and
    // index, so they vary independently.
    const float w = 12 + 16 * hash01(seed + static_cast<std::uint32_t>(i) * 31U);
    const float h = 8 + 16 * hash01(seed + static_cast<std::uint32_t>(i) * 57U);
    // Bodies reach 6 px below the wall top; paint_city draws the wall afterwards, so only roofs
    // and upper walls show over it.
    const float base = wall_top + 6;
    const float eave = wall_top - h * 0.35F;
    const float ridge = eave - h * 0.7F;
    const Mask body = fill(Path().rect(x, eave, x + w, base), W, H);
    composite(img, body, [&](int px, int py) {
      // Darker at the left edge and lighter at the right, matching light from the right.
      Color c = mix(rgb(214, 200, 176), rgb(120, 124, 150), 1.0F - smoothstep(x, x + w, static_cast<float>(px)));
      c = mix(c, haze_at(static_cast<float>(px), static_cast<float>(py)), depth);
      c.a = 1.0F;
      return c;
    });
    const Mask roof = fill(Path().polygon({{x - 2, eave + 1}, {x + w * 0.5F, ridge}, {x + w + 2, eave + 1}}), W, H);
    const Tower proxy{x + w * 0.5F, w * 0.8F, base, eave, eave - ridge, depth * 0.9F};
    composite(img, roof,
              [&](int px, int py) { return roof_color(static_cast<float>(px), static_cast<float>(py), proxy); });
    // The next house starts after a gap of 2 to 12 px; only the start is checked against x1, so
    // the last house may run past it.
    x += w + 2 + 10 * hash01(seed + static_cast<std::uint32_t>(i) * 91U);
    ++i;
  }
}

// The great hall: a long body with arched windows under a steep blue roof
// with a gold ridge.
void paint_hall(Image& img, float x0, float x1, float base, float eave, float ridge, float depth) {
  const Tower proxy{(x0 + x1) / 2, x1 - x0, base, eave, eave - ridge, depth};
  composite(img, fill(Path().rect(x0, eave, x1, base), W, H),
            [&](int x, int y) { return stone(static_cast<float>(x), static_cast<float>(y), proxy); });
  // Windows 6 px wide every 18 px, starting 10 px in and stopping 14 px before the right end.
  for (float wx = x0 + 10; wx < x1 - 14; wx += 18) {
    const Mask win = fill(Path().rounded_rect(wx, eave + 12, wx + 6, eave + 30, 3), W, H);
    composite(img, win, [&](int x, int y) {
      Color c = mix(rgb(255, 206, 120), haze_at(static_cast<float>(x), static_cast<float>(y)), depth);
      c.a = 1.0F;
      return c;
    });
  }
  // Trapezoid roof: eaves 6 px beyond the body, ridge inset 16 px from each end.
  const Mask roof =
      fill(Path().polygon({{x0 - 6, eave + 2}, {x0 + 16, ridge}, {x1 - 16, ridge}, {x1 + 6, eave + 2}}), W, H);
  composite(img, roof, [&](int x, int y) {
    // With 0.8 of the hall width, the roof colour's u spans about half the hall width on each
    // side, close to the hall's own ends.
    const Tower r{(x0 + x1) / 2, (x1 - x0) * 0.8F, base, eave, eave - ridge, depth};
    return roof_color(static_cast<float>(x), static_cast<float>(y), r);
  });
  // Gold along the ridge and a 3-px band at the eaves.
  const Mask trim = unite(fill(Path().rect(x0 + 14, ridge - 2, x1 - 14, ridge + 1.5F), W, H),
                          fill(Path().rect(x0 - 6, eave, x1 + 6, eave + 3), W, H));
  composite(img, trim, [&](int x, int y) { return gold_trim(static_cast<float>(x), static_cast<float>(y), depth); });
}

// A city: houses and walls along the ground and spires of varied heights.
void paint_city(Image& img, const std::vector<Tower>& towers, float wall_base, float wall_top, float depth) {
  // The city spans one full tower width beyond the outermost centres, half a width past their
  // bodies.
  float left = Wf, right = 0;
  for (const auto& t : towers) {
    left = std::min(left, t.cx - t.width);
    right = std::max(right, t.cx + t.width);
  }
  // Houses, then wall, then towers: later fills cover earlier ones, so houses peek over the wall
  // and towers rise in front of both.
  paint_houses(img, left + 6, right - 6, wall_top, depth, static_cast<std::uint32_t>(left));
  paint_wall(img, left, right, wall_base, wall_top, depth);
  for (const auto& t : towers) paint_tower(img, t);
}

// The rocky hill a city stands on: grass on top, cliffs below, lit from the
// right.
void paint_plateau(Image& img, float x0, float x1, float top, float bottom, float depth, std::uint32_t seed) {
  Path rock;
  rock.move_to({x0 - 60, bottom});
  for (float x = x0 - 60; x <= x1 + 60; x += 4) {
    // edge runs from 0 to 1 across the top and is clamped beyond it, so the 60-px margins on each
    // side hold the lowest slopes.
    const float edge = std::clamp((x - x0) / (x1 - x0), 0.0F, 1.0F);
    // Flat on top, dropping away in broken steps at both ends.
    const float fall = std::pow(std::abs(edge * 2 - 1), 4.0F) * (bottom - top) * 0.7F;
    const float steps = (fbm1(x * 0.015F, 4, seed) - 0.5F) * 14.0F;
    rock.line_to({x, top + fall + steps});
  }
  rock.line_to({x1 + 60, bottom}).close();
  const Mask m = fill(rock, W, H);
  // The rock minus a copy offset by 10 rows leaves a strip along its outline, painted as grass
  // after a 1.5 blur.
  const Mask grass = subtract(m, shifted(m, 0, 10));
  composite(img, m, [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Vertical cliff bands, lighter where they face the sun.
    const float band = fbm(fx * 0.045F, fy * 0.006F, 4, seed + 3);
    const float face = fbm(fx * 0.012F, fy * 0.01F, 3, seed + 7);
    Color c = mix(rgb(74, 76, 98), rgb(176, 160, 150), smoothstep(0.35F, 0.75F, face) * 0.8F);
    c = c * (0.8F + 0.4F * band);
    // Haze rises by up to 0.25 towards the bottom, so the foot of the hill sinks into the mist
    // band.
    c = mix(c, haze_at(fx, fy), std::clamp(depth + smoothstep(top, bottom, fy) * 0.25F, 0.0F, 1.0F));
    c.a = 1.0F;
    return c;
  });
  composite(img, blur(grass, 1.5F), [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    Color c = mix(rgb(66, 112, 70), rgb(130, 160, 90), fbm(fx * 0.03F, fy * 0.1F, 3, seed + 11));
    c = mix(c, haze_at(fx, fy), depth);
    c.a = 1.0F;
    return c;
  });
  // Copses of trees along the foot of the walls and down the slopes: each a
  // cluster of small crowns, dark below and lit on top.
  Path trees;
  for (int k = 0; k < 16; ++k) {
    // 16 copses at hashed positions across the top; edge reuses the slope curve, so copses near
    // the ends sit lower, down the slope.
    const float u = hash01(seed * 131U + static_cast<std::uint32_t>(k) * 7919U);
    const float cx = x0 + u * (x1 - x0);
    const float edge = std::abs(u * 2 - 1);
    const float cy = top + 8 + std::pow(edge, 4.0F) * (bottom - top) * 0.6F +
                     hash01(seed * 137U + static_cast<std::uint32_t>(k) * 104729U) * (bottom - top) * 0.25F;
    // Each copse is 14 crowns scattered over 30 by 8 px, radius 2.5 to 5, each slightly taller
    // than wide.
    for (int i = 0; i < 14; ++i) {
      const std::uint32_t h = seed * 139U + static_cast<std::uint32_t>(k * 31 + i) * 15485863U;
      const float dx = (hash01(h) - 0.5F) * 30, dy = (hash01(h + 1) - 0.5F) * 8;
      const float r = 2.5F + 2.5F * hash01(h + 2);
      trees.ellipse({cx + dx, cy + dy - r * 0.5F}, r, r * 1.2F);
    }
  }
  // Multiplying by the rock mask trims crowns that stick out beyond the rock.
  const Mask canopy = multiply(fill(trees, W, H), m);
  composite(img, canopy, [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float leaf = fbm(fx * 0.3F, fy * 0.3F, 2, seed + 17);
    Color c = mix(rgb(22, 46, 36), rgb(70, 104, 62), leaf);
    c = mix(c, haze_at(fx, fy), depth * 0.9F);
    c.a = 1.0F;
    return c;
  });
  // Crown pixels that the canopy moved 1 left and 2 down does not cover form its upper-right
  // edges, which get the warm light.
  const Mask lit_tops = multiply(blur(subtract(canopy, shifted(canopy, -1, 2)), 0.6F), canopy);
  add_light(
      img, lit_tops, [](int, int) { return rgb(200, 190, 120); }, 0.35F);
}

// Rolling wooded hills between the mountains and the city.
void paint_hills(Image& img, float base, float amplitude, std::uint32_t seed, float depth) {
  Path hills;
  hills.move_to({-10, Hf + 10});
  for (int x = -10; x <= W + 10; x += 4) {
    const float fx = static_cast<float>(x);
    // Slow noise gives the rolling outline; a fast wobble of about ±2.5 px suggests treetops.
    const float roll = fbm1(fx * 0.0035F, 4, seed);
    const float trees = (fbm1(fx * 0.09F, 2, seed + 1) - 0.5F) * 5.0F;
    hills.line_to({fx, base - amplitude * roll + trees});
  }
  hills.line_to({Wf + 10, Hf + 10}).close();
  composite(img, fill(hills, W, H), [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float canopy = fbm(fx * 0.05F, fy * 0.07F, 4, seed + 2);
    Color c = mix(rgb(38, 70, 62), rgb(96, 130, 96), canopy);
    // Haze lessens by up to 0.15 lower in the hills, so their feet look nearer than their crests.
    c = mix(c, haze_at(fx, fy), std::clamp(depth - smoothstep(base - amplitude, base + 40, fy) * 0.15F, 0.0F, 1.0F));
    c.a = 1.0F;
    return c;
  });
}

// The lake in the valley: the sky mirrored, darker, broken by ripples.
void paint_lake(Image& img, float top, float bottom) {
  const Mask m = fill(Path().rect(-10, top, Wf + 10, bottom), W, H);
  composite(img, m, [&](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // Mirrors about the shore line, stretched 2.2 times: a pixel 50 px below the top samples the
    // sky 110 px above it, clamped at row 0.
    const float mirrored = top - (fy - top) * 2.2F;
    Color c = sky_at(fx, std::max(0.0F, mirrored)) * 0.78F;
    const float ripple = fbm(fx * 0.01F, fy * 0.6F, 3, 505);
    c = c * (0.9F + 0.25F * ripple);
    // Sun glitter on the water under the sun.
    const float dx = (fx - sun.x) / (0.05F * Wf);
    // Glitter appears only where ripple noise is high, within about 0.05 of the width of the sun's
    // column.
    const float glitter = std::exp(-dx * dx) * smoothstep(0.62F, 0.8F, ripple);
    c = c + rgb(255, 236, 190) * glitter * 0.9F;
    c.a = 1.0F;
    return c;
  });
}

// A band of low mist that separates the planes of depth.
void paint_mist(Image& img, float y, float thickness, float strength) {
  // Only rows within two thicknesses of y are touched, and that range is clipped to the image.
  for (int yy = std::max(0, static_cast<int>(y - thickness * 2)); yy < std::min(H, static_cast<int>(y + thickness * 2));
       ++yy) {
    for (int x = 0; x < W; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(yy);
      const float d = (fy - y) / thickness;
      const float n = fbm(fx * 0.004F, fy * 0.03F, 4, 707);
      // A Gaussian in distance from y, full strength at y itself; the noise makes it patchy,
      // between 0.5 and 1.3 times.
      const float k = std::exp(-d * d) * strength * (0.5F + 0.8F * n);
      Color& p = img.at(x, yy);
      p = mix(p, haze_at(fx, fy) * 1.05F, std::clamp(k, 0.0F, 1.0F));
      p.a = 1.0F;
    }
  }
}

// Height of the foreground ledge's top edge at x.
float ledge_top(float x) {
  // A Gaussian rise of up to 0.06H (about 56 px), centred at 0.42W, lifts the ledge under the
  // figures; rocks add about ±20 px of slow and ±2.5 px of fast noise around row 819.
  const float rise = 0.06F * Hf * std::exp(-std::pow((x - 0.42F * Wf) / (0.30F * Wf), 2.0F));
  const float rocks = (fbm1(x * 0.006F, 4, 313) - 0.5F) * 40.0F + (fbm1(x * 0.05F, 2, 317) - 0.5F) * 5.0F;
  // paint_ledge outlines and shades the ledge with this same function, and paint_adventurers
  // stands each figure on it, so they stay aligned.
  return 0.87F * Hf - rise + rocks;
}

// The foreground ledge the adventurers stand on: dark, backlit, rim-lit.
void paint_ledge(Image& img) {
  Path ledge;
  ledge.move_to({-10, Hf + 10});
  // 2-px steps, finer than the distant outlines, since the ledge is near and its edge is seen
  // large.
  for (int x = -10; x <= W + 10; x += 2) ledge.line_to({static_cast<float>(x), ledge_top(static_cast<float>(x))});
  ledge.line_to({Wf + 10, Hf + 10}).close();
  const Mask m = fill(ledge, W, H);
  composite(img, m, [](int x, int y) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float top = ledge_top(fx);
    // 0 at the ledge's edge rising to 1 at 0.12H (about 113 px) below it, darkening the rock
    // downwards.
    const float depth_in = smoothstep(top, top + 0.12F * Hf, fy);
    // Broad rock facets with faint strata; lighter just under the lit edge.
    const float facet = fbm(fx * 0.006F, fy * 0.012F, 4, 401);
    const float strata = 0.5F + 0.5F * std::sin(fy * 0.25F + facet * 9.0F);
    Color c = mix(rgb(66, 68, 84), rgb(20, 22, 32), depth_in);
    c = c * (0.8F + 0.35F * facet + 0.06F * strata);
    return c;
  });
  // Tufts of grass along the edge, silhouetted.
  Path grass;
  // 420 blades at hashed x positions, 5 to 19 px tall, leaning from -2.8 to +5.2 px, so mostly to
  // the right.
  for (int i = 0; i < 420; ++i) {
    const float x = hash01(static_cast<std::uint32_t>(i) * 7919U) * Wf;
    const float top = ledge_top(x) + 2;
    const float hgt = 5 + 14 * hash01(static_cast<std::uint32_t>(i) * 104729U);
    const float lean = (hash01(static_cast<std::uint32_t>(i) * 1299709U) - 0.35F) * 8;
    grass.polygon({{x - 1.4F, top}, {x + lean, top - hgt}, {x + 1.4F, top}});
  }
  const Mask blades = fill(grass, W, H);
  composite(img, blades, [](int, int) { return rgb(34, 40, 38); });
  // The rim is taken from rock and blades together, so the grass tips catch the light too.
  const Mask all = unite(m, blades);
  // The mask minus itself shifted by (-1, 3) keeps the upper and right edges of the outline, the
  // side facing the sun, blurred by 1.
  const Mask rim = blur(subtract(all, shifted(all, -1, 3)), 1.0F);
  add_light(
      img, rim, [](int, int) { return rgb(255, 200, 130); }, 0.9F);
}

// Silhouette pieces for the adventurers, each filled and united.
Mask figure(const std::vector<Path>& parts) {
  // Starts from an empty mask and unites each filled part in turn.
  Mask m(W, H);
  for (const auto& part : parts) m = unite(m, fill(part, W, H));
  return m;
}

Path limb(P a, P b, float wa, float wb) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::max(std::sqrt(dx * dx + dy * dy), 1e-3F);
  // Unit normal to the segment; the floor on len keeps a zero-length limb from dividing by zero.
  const P n{-dy / len, dx / len};
  Path p;
  // wa and wb are half-widths: a limb with 9 and 7 is 18 px wide at a and 14 px at b.
  p.polygon({a + n * wa, b + n * wb, b - n * wb, a - n * wa});
  return p;
}

// Seen from behind, backlit: dark shapes with warm rims.
void paint_adventurers(Image& img) {
  std::vector<Mask> people;
  // A knight, sword raised, cape blowing to the left, shield on his arm.
  {
    // g lies 4 px below the ledge at the figure's x, so the feet sink into the rock and do not
    // float over small dips in the noise.
    const float x = 0.335F * Wf, g = ledge_top(0.335F * Wf) + 4;
    Path cape;
    cape.move_to({x - 20, g - 150})
        .quad_to({x - 50, g - 100}, {x - 86, g - 30})
        .quad_to({x - 60, g - 40}, {x - 44, g - 22})
        .quad_to({x - 30, g - 60}, {x - 4, g - 70})
        .line_to({x + 16, g - 148})
        .close();
    Path shield;
    shield.move_to({x - 40, g - 132})
        .line_to({x - 6, g - 132})
        .quad_to({x - 6, g - 86}, {x - 23, g - 64})
        .quad_to({x - 40, g - 86}, {x - 40, g - 132})
        .close();
    people.push_back(figure({
        Path().ellipse({x + 2, g - 166}, 11, 13),  // helm
        Path()
            .move_to({x + 4, g - 178})
            .quad_to({x - 6, g - 196}, {x - 30, g - 186})
            .quad_to({x - 12, g - 184}, {x - 6, g - 168})
            .close(),                                                                                     // plume
        Path().polygon({{x - 22, g - 154}, {x + 26, g - 154}, {x + 20, g - 84}, {x - 16, g - 84}}),       // torso
        Path().ellipse({x - 20, g - 150}, 12, 8), Path().ellipse({x + 24, g - 150}, 12, 8),               // pauldrons
        cape, shield, limb({x - 8, g - 88}, {x - 14, g - 2}, 9, 7),                                       // legs
        limb({x + 12, g - 88}, {x + 22, g - 2}, 9, 7), limb({x + 26, g - 148}, {x + 48, g - 182}, 6, 5),  // sword arm
        limb({x + 48, g - 182}, {x + 82, g - 300}, 3.0F, 0.8F),                                           // blade
        limb({x + 38, g - 182}, {x + 58, g - 188}, 2.6F, 2.6F),                                           // guard
    }));
  }
  // A mage in a pointed hood, staff crowned by a glowing crystal.
  {
    // The staff's top is at (x + 44, g - 210); the crystal is placed 8 px above it.
    const float x = 0.435F * Wf, g = ledge_top(0.435F * Wf) + 4;
    Path robe;
    robe.move_to({x - 14, g - 146})
        .quad_to({x - 24, g - 70}, {x - 36, g})
        .line_to({x + 34, g})
        .quad_to({x + 22, g - 70}, {x + 16, g - 146})
        .close();
    people.push_back(figure({
        Path().polygon({{x - 13, g - 140}, {x - 2, g - 202}, {x + 6, g - 196}, {x + 14, g - 140}}),  // hood
        robe, limb({x + 14, g - 132}, {x + 38, g - 118}, 5, 4),                                      // arm
        limb({x + 40, g + 2}, {x + 44, g - 210}, 2.2F, 2.2F),                                        // staff
    }));
  }
  // An archer on a rock to the right, bow drawn towards the city.
  {
    // The archer stands at the sun's x (0.585 of the width), right under its glow.
    const float x = 0.585F * Wf, g = ledge_top(0.585F * Wf) + 4;
    Path bow;
    bow.move_to({x + 54, g - 196})
        .quad_to({x + 86, g - 138}, {x + 54, g - 80})
        .line_to({x + 51, g - 80})
        .quad_to({x + 81, g - 138}, {x + 51, g - 196})
        .close();
    people.push_back(figure({
        Path().ellipse({x, g - 150}, 10, 12),
        Path().polygon(
            {{x - 11, g - 156}, {x + 1, g - 170}, {x + 12, g - 154}, {x + 10, g - 140}, {x - 12, g - 140}}),  // hood
        Path().polygon({{x - 17, g - 138}, {x + 15, g - 138}, {x + 12, g - 78}, {x - 14, g - 78}}),
        limb({x - 8, g - 80}, {x - 22, g - 2}, 7, 6), limb({x + 8, g - 80}, {x + 16, g - 2}, 7, 6),
        limb({x + 12, g - 132}, {x + 54, g - 138}, 4.5F, 3.5F),                     // bow arm
        limb({x - 12, g - 130}, {x - 2, g - 144}, 4.5F, 3.5F),                      // drawing arm
        Path().polygon({{x - 16, g - 140}, {x - 26, g - 112}, {x - 12, g - 110}}),  // quiver
        bow, limb({x + 52, g - 196}, {x - 4, g - 142}, 0.7F, 0.7F),                 // string
        limb({x - 4, g - 142}, {x + 52, g - 80}, 0.7F, 0.7F),
        limb({x - 4, g - 142}, {x + 60, g - 139}, 0.9F, 0.9F),  // arrow
    }));
  }
  // A rogue crouched at the edge, hood up, looking out.
  {
    const float x = 0.69F * Wf, g = ledge_top(0.69F * Wf) + 4;
    Path cloak;
    cloak.move_to({x - 16, g - 86})
        .quad_to({x - 34, g - 40}, {x - 30, g})
        .line_to({x + 30, g})
        .quad_to({x + 26, g - 50}, {x + 14, g - 86})
        .close();
    people.push_back(figure({
        Path().polygon({{x - 14, g - 84}, {x - 4, g - 118}, {x + 16, g - 96}, {x + 14, g - 82}}),
        cloak,
        limb({x + 20, g - 20}, {x + 46, g - 4}, 7, 6),
    }));
  }
  for (const auto& m : people) {
    // Silhouettes darken from row 0.60H to 0.86H, so heads stay a little lighter against the sky
    // than feet against the rock.
    composite(img, m, [](int, int y) {
      return mix(rgb(30, 32, 46), rgb(14, 14, 22), smoothstep(0.60F * Hf, 0.86F * Hf, static_cast<float>(y)));
    });
    // Backlight: a warm rim on the edges facing the sun (up and to the right).
    const Mask rim = blur(subtract(m, shifted(m, -2, 2)), 0.7F);
    add_light(
        img, multiply(rim, m), [](int, int) { return rgb(255, 206, 140); }, 1.2F);
  }
  // The mage's crystal and its light.
  const float mx = 0.435F * Wf;
  // The same x and ledge height as the mage: g - 218, 8 px above the staff's top.
  const P crystal{mx + 44, ledge_top(mx) + 4 - 218};
  // A blurred disc is added as blue light first, and the solid 12 by 22 px diamond is drawn over
  // it.
  add_light(
      img, blur(fill(Path().circle(crystal, 12), W, H), 26), [](int, int) { return rgb(120, 190, 255); }, 1.4F);
  composite(img,
            fill(Path().polygon({{crystal.x, crystal.y - 11},
                                 {crystal.x + 6, crystal.y},
                                 {crystal.x, crystal.y + 11},
                                 {crystal.x - 6, crystal.y}}),
                 W, H),
            [](int, int) { return rgb(210, 240, 255); });
}

void paint_birds(Image& img) {
  // Five birds, three to the left of the great city and two to the right, all in the upper sky.
  const P birds[] = {{0.18F * Wf, 0.36F * Hf},
                     {0.21F * Wf, 0.34F * Hf},
                     {0.235F * Wf, 0.375F * Hf},
                     {0.80F * Wf, 0.30F * Hf},
                     {0.83F * Wf, 0.32F * Hf}};
  for (const P b : birds) {
    Path p;
    p.move_to({b.x - 9, b.y - 3})
        .quad_to({b.x - 4, b.y - 5}, {b.x, b.y})
        .quad_to({b.x + 4, b.y - 5}, {b.x + 9, b.y - 3})
        .quad_to({b.x + 4, b.y - 3}, {b.x, b.y + 1.6F})
        .quad_to({b.x - 4, b.y - 3}, {b.x - 9, b.y - 3})
        .close();
    // Drawn at 0.8 opacity so the birds read as distant.
    composite(
        img, fill(p, W, H), [](int, int) { return rgb(60, 70, 100); }, 0.8F);
  }
}

void paint_logo(Image& img, const std::string& font_path) {
  std::ifstream in(font_path, std::ios::binary);
  // A file that cannot be opened gives an empty byte vector; font.ok() is checked only after the
  // crown, so the crown is drawn even without a font.
  Font font(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
  GoldStyle crown_style;
  crown_style.outline = 3;
  crown_style.shadow_offset = 6;
  crown_style.shadow_blur = 6;
  crown_style.shadow_alpha = 0.5F;
  crown_style.glow_radius = 24;
  crown_style.glow_strength = 0.35F;
  crown_style.bevel = 2;
  paint_crown(img, {0.5F * Wf, 0.085F * Hf}, 44, crown_style);
  if (!font.ok()) return;

  const std::string title = "COBALT REACH";
  const float size = 104;
  const float tracking = 6;
  // Advance with tracking gives the drawn width, which centres the title on the middle column.
  const float width = font.advance(title, size, tracking);
  const float baseline = 0.235F * Hf;
  const float cap = font.cap_height(size);
  const Mask text = fill(font.outline(title, size, {0.5F * Wf - width / 2, baseline}, tracking), W, H);
  GoldStyle style;
  style.outline = 4;
  style.shadow_offset = 7;
  style.shadow_blur = 8;
  style.shadow_alpha = 0.55F;
  style.glow_radius = 30;
  style.glow_strength = 0.45F;
  style.bevel = 2;
  // The gold gradient spans from cap top to baseline, so it follows the letters' height.
  paint_gold(img, text, baseline - cap, baseline, style);

  // "ZU" under the title between two gold rules with gems.
  const std::string zu = "ZU";
  const float zu_size = 60;
  const float zu_width = font.advance(zu, zu_size, 10);
  // The subtitle's baseline lies 16 px plus its own cap height below the title's, leaving a 16-px
  // gap between them.
  const float zu_base = baseline + 16 + font.cap_height(zu_size);
  Mask sub = fill(font.outline(zu, zu_size, {0.5F * Wf - zu_width / 2, zu_base}, 10), W, H);
  // The rules sit at half the subtitle's cap height.
  const float rule_y = zu_base - font.cap_height(zu_size) / 2;
  for (const float dir : {-1.0F, 1.0F}) {
    // On each side a rule runs from 26 px outside the subtitle to 40 px inside the title's edge,
    // tapering from 3.2 px thick to 0.8 px; a 14-px diamond gem sits at its inner end.
    const float inner = 0.5F * Wf + dir * (zu_width / 2 + 26);
    const float outer = 0.5F * Wf + dir * (width / 2 - 40);
    Path rule;
    rule.polygon({{inner, rule_y - 1.6F}, {outer, rule_y - 0.4F}, {outer, rule_y + 0.4F}, {inner, rule_y + 1.6F}});
    sub = unite(sub, fill(rule, W, H));
    const float gx = inner + dir * 2;
    sub = unite(sub,
                fill(Path().polygon({{gx, rule_y - 7}, {gx + 7, rule_y}, {gx, rule_y + 7}, {gx - 7, rule_y}}), W, H));
  }
  GoldStyle sub_style = style;
  sub_style.outline = 3;
  sub_style.glow_radius = 18;
  sub_style.glow_strength = 0.3F;
  paint_gold(img, sub, zu_base - font.cap_height(zu_size), zu_base, sub_style);
}

// Bright areas bleed light; the corners fall off a little.
void finish(Image& img) {
  Image bright = img;
  for (auto& p : bright.px) {
    // Rec. 709 luminance weights; the smoothstep keeps only pixels brighter than 0.72, in full
    // from 1.1.
    const float l = 0.2126F * p.r + 0.7152F * p.g + 0.0722F * p.b;
    const float k = smoothstep(0.72F, 1.1F, l);
    p = p * k;
  }
  // The bright-only copy is blurred by 28 and 35% of it is added back, bleeding light around the
  // sun and the gold.
  const Image bloom = blur(bright, 28);
  for (std::size_t i = 0; i < img.px.size(); ++i) {
    img.px[i] = img.px[i] + bloom.px[i] * 0.35F;
    img.px[i].a = 1.0F;
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // dx is stretched by 1.3 and the centre set at 0.45 of the height, so the vignette reaches
      // the sides sooner and sits a little high.
      const float dx = (static_cast<float>(x) / Wf - 0.5F) * 1.3F, dy = static_cast<float>(y) / Hf - 0.45F;
      // Up to 38% darker, starting at distance 0.25 from the centre and full at 0.85.
      const float v = 1.0F - 0.38F * smoothstep(0.25F, 0.85F, std::sqrt(dx * dx + dy * dy));
      Color& p = img.at(x, y);
      p = p * v;
      p.a = 1.0F;
      // A gentle filmic shoulder keeps the sun from clipping harshly.
      p.r = p.r / (1.0F + 0.15F * p.r);
      p.g = p.g / (1.0F + 0.15F * p.g);
      p.b = p.b / (1.0F + 0.15F * p.b);
      p = p * 1.12F;
      p.a = 1.0F;
    }
  }
}

}  // namespace

Image make_background(const std::string& title_font) {
  // Layers are painted back to front and each covers what came before, so reordering these calls
  // changes what hides what.
  Image img(W, H);
  paint_sky(img);
  paint_rays(img);
  paint_clouds(img);
  // Depth falls towards the viewer: the range at 0.58, the far city about 0.5, the near hills
  // 0.34, the great city about 0.25, the keep 0.1 down to 0.06.
  paint_range(img, 0.62F * Hf, 0.22F * Hf, 0.0022F, 5, 0.58F, rgb(86, 110, 160));
  paint_birds(img);
  // A far city on the left hills, blue with distance.
  paint_hills(img, 0.64F * Hf, 0.07F * Hf, 41, 0.5F);
  // The far city's wall base (0.60H) lies just below this plateau's top (0.585H), so its walls
  // stand on the hill.
  paint_plateau(img, 0.07F * Wf, 0.27F * Wf, 0.585F * Hf, 0.66F * Hf, 0.5F, 21);
  paint_city(img,
             {{0.10F * Wf, 10, 0.595F * Hf, 0.525F * Hf, 24, 0.52F},
              {0.14F * Wf, 13, 0.595F * Hf, 0.48F * Hf, 32, 0.5F, true},
              {0.185F * Wf, 11, 0.595F * Hf, 0.51F * Hf, 26, 0.52F, false, true},
              {0.23F * Wf, 9, 0.595F * Hf, 0.535F * Hf, 20, 0.54F}},
             0.60F * Hf, 0.57F * Hf, 0.52F);
  // This mist lies between the far city and the nearer hills, softening the line where they meet.
  paint_mist(img, 0.655F * Hf, 9, 0.45F);
  paint_hills(img, 0.70F * Hf, 0.06F * Hf, 57, 0.34F);
  paint_lake(img, 0.735F * Hf, 0.86F * Hf);
  // The great city: the citadel on its hill with the tallest spire.
  paint_plateau(img, 0.32F * Wf, 0.86F * Wf, 0.655F * Hf, 0.76F * Hf, 0.06F, 33);
  // Tower bases (0.665H) sit a little below this plateau's top (0.655H), so the towers rise from
  // the hill.
  paint_city(img,
             {{0.355F * Wf, 18, 0.665F * Hf, 0.565F * Hf, 40, 0.26F},
              {0.39F * Wf, 24, 0.665F * Hf, 0.505F * Hf, 58, 0.24F, true},
              {0.43F * Wf, 20, 0.665F * Hf, 0.535F * Hf, 44, 0.25F, false, true},
              {0.565F * Wf, 22, 0.665F * Hf, 0.515F * Hf, 54, 0.24F},
              {0.61F * Wf, 30, 0.665F * Hf, 0.46F * Hf, 80, 0.2F, true},
              {0.655F * Wf, 20, 0.665F * Hf, 0.525F * Hf, 48, 0.24F, false, true},
              {0.705F * Wf, 26, 0.665F * Hf, 0.505F * Hf, 60, 0.22F, true},
              {0.76F * Wf, 16, 0.665F * Hf, 0.565F * Hf, 36, 0.26F},
              {0.815F * Wf, 20, 0.665F * Hf, 0.545F * Hf, 44, 0.28F, false, true}},
             0.67F * Hf, 0.605F * Hf, 0.25F);
  // The hall comes after the great city's towers and before the keep, so the keep stands in front
  // of it.
  paint_hall(img, 0.445F * Wf, 0.57F * Wf, 0.70F * Hf, 0.565F * Hf, 0.515F * Hf, 0.14F);
  // The keep: broad, with the highest spire, in front of the rest.
  paint_city(img,
             {{0.465F * Wf, 34, 0.705F * Hf, 0.495F * Hf, 74, 0.1F, false, true},
              {0.505F * Wf, 46, 0.705F * Hf, 0.405F * Hf, 124, 0.06F, true},
              {0.548F * Wf, 32, 0.705F * Hf, 0.505F * Hf, 70, 0.1F, false, true}},
             0.71F * Hf, 0.585F * Hf, 0.1F);
  paint_mist(img, 0.757F * Hf, 11, 0.42F);
  paint_ledge(img);
  paint_adventurers(img);
  // The logo goes after the scene and before finish, so bloom, vignette and the tone curve affect
  // the gold too.
  paint_logo(img, title_font);
  finish(img);
  return img;
}

}  // namespace art
