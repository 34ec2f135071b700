/*
 * Converts an elliptical arc given by its end points into straight segments. Half the chord is
 * turned into the ellipse's own axes, the radii grow if they cannot span it, and the centre is
 * found there and turned back. Points at equal angle steps then go to the builder, whose current
 * point must already be the arc's start.
 */
#include "instrument/ui/icons/arc.h"

#include <algorithm>
#include <cmath>

namespace dobrix::icons {

// Worked in float with float constants: the segment count of a half turn depends on it (in
// double, the half turn of radius 5 rounds up to 11 segments instead of 10).
void arc_to(Builder& builder, float rx, float ry, float rotation_degrees, bool large_arc,
            bool sweep, varne::Point end) {
  const varne::Point p1 = builder.current();
  if (std::fabs(end.x - p1.x) < 1e-5f && std::fabs(end.y - p1.y) < 1e-5f) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx < 1e-5f || ry < 1e-5f) {
    builder.line_to(end);
    return;
  }
  const float phi = rotation_degrees * 0.017453292f;
  const float cos_phi = std::cos(phi);
  const float sin_phi = std::sin(phi);
  // With the chord's midpoint as origin, the start is (x1, y1) and the end is (-x1, -y1), which
  // theta2 relies on.
  const float dx = (p1.x - end.x) / 2.0f;
  const float dy = (p1.y - end.y) / 2.0f;
  const float x1 = cos_phi * dx + sin_phi * dy;
  const float y1 = -sin_phi * dx + cos_phi * dy;

  const float lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // Radii of 5 with end points 20 apart give lambda 4, so both radii double to 10.
  if (lambda > 1.0f) {
    const float grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }
  const float rx2 = rx * rx;
  const float ry2 = ry * ry;
  // Rounding can take this just below zero after the radii grew, and the square root would then be
  // NaN.
  const float num = std::max(0.0f, rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1);
  const float den = std::max(rx2 * y1 * y1 + ry2 * x1 * x1, 1e-12f);
  float k = std::sqrt(num / den);
  // Two centres fit the same end points; the flags choose between them by the sign.
  if (large_arc == sweep) k = -k;
  const float cx1 = k * (rx * y1 / ry);
  const float cy1 = k * (-ry * x1 / rx);
  const float cx = cos_phi * cx1 - sin_phi * cy1 + (p1.x + end.x) / 2.0f;
  const float cy = sin_phi * cx1 + cos_phi * cy1 + (p1.y + end.y) / 2.0f;

  const float theta1 = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
  const float theta2 = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
  float delta = theta2 - theta1;
  // The sign of delta must follow the sweep: a quarter turn backwards becomes three quarters
  // forwards.
  if (sweep && delta < 0.0f) delta += 6.2831855f;
  if (!sweep && delta > 0.0f) delta -= 6.2831855f;

  // Bounded whatever the input: NaN falls to the minimum.
  const float steps = std::ceil(std::fabs(delta) / 0.31415927f);
  int n = 2;
  if (steps >= 48.0f) {
    n = 48;
  } else if (steps > 2.0f) {
    // One radian gives about 3.18, rounded up to 4 segments.
    n = static_cast<int>(steps);
  }
  for (int i = 1; i <= n; ++i) {
    const float theta = theta1 + delta * static_cast<float>(i) / static_cast<float>(n);
    const float ct = std::cos(theta);
    const float st = std::sin(theta);
    builder.line_to(
        {cx + cos_phi * rx * ct - sin_phi * ry * st, cy + sin_phi * rx * ct + cos_phi * ry * st});
  }
}

}  // namespace dobrix::icons
