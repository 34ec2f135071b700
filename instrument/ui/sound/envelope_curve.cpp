/*
 * Turns an envelope's settings into the corners of a small curve, which depend on those settings
 * and the rectangle alone, and strokes them in one call to the painter.
 */
#include "instrument/ui/sound/envelope_curve.h"

#include <algorithm>

#include "framework/ui/ui_pass.h"

namespace dobrix::sound {
namespace {

// The sustain plateau's share of the time axis, and the least time axis.
constexpr float kPlateau = 0.45f;
constexpr float kLeastSpan = 0.2f;
constexpr float kInset = 2.0f;
constexpr float kEnvStroke = 1.2f;

}  // namespace

std::vector<varne::Point> envelope_points(const varne::Rect& rect, const Adsr& adsr) {
  const float w = rect.x1 - rect.x0;
  const float h = rect.y1 - rect.y0;
  const float a = static_cast<float>(adsr.attack) / 127.0f;
  const float d = static_cast<float>(adsr.decay) / 127.0f;
  const float r = static_cast<float>(adsr.release) / 127.0f;
  const float s = static_cast<float>(adsr.sustain) / 127.0f;
  const float bottom = rect.y1 - kInset;
  const float top = rect.y0 + kInset;
  if (adsr.sustain > 0) {
    // The stages share the width in proportion to their sum: attack 127 with decay and release 0
    // gives t = 1.45, so the peak sits about 69% across.
    const float t = std::max(a + d + kPlateau + r, kLeastSpan);
    const float ys = bottom - (h - 2.0f * kInset) * s;
    return {{rect.x0, bottom},
            {rect.x0 + w * a / t, top},
            {rect.x0 + w * (a + d) / t, ys},
            {rect.x0 + w * (a + d + kPlateau) / t, ys},
            {rect.x1, bottom}};
  }
  // Attack and decay can both be 0; the floor keeps the division finite and then puts the peak on
  // the left edge. Release takes no part here.
  const float t = std::max(a + d, kLeastSpan);
  return {{rect.x0, bottom}, {rect.x0 + w * a / t, top}, {rect.x1, bottom}};
}

void draw_env(const varne::Ui& ui, const varne::Rect& rect, const Adsr& adsr,
              varne::Color32 color) {
  const std::vector<varne::Point> points = envelope_points(rect, adsr);
  ui.painter().polyline(points, color, kEnvStroke);
}

}  // namespace dobrix::sound
