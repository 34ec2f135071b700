#include "instrument/ui/sound/lfo_preview.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "framework/ui/ui_pass.h"

namespace dobrix::sound {
namespace {

constexpr int kSmoothSegments = 32;
constexpr int kStepsPerCycle = 4;
// Corners this close to either end of the cycle fall on the end points and are dropped.
constexpr double kCornerLow = 0.0008;
constexpr double kCornerHigh = 0.9992;
// How far before a corner the value before its jump is read.
constexpr double kBeforeCorner = 0.0004;
// The value just before the cycle ends, for the last point.
constexpr double kCycleEnd = 0.999;
constexpr double kJump = 0.05;
constexpr float kLfoStroke = 1.2f;

// The fractional part, in 0..1 also for negative values.
double wrap01(double u) {
  double f = u - std::trunc(u);
  return f < 0.0 ? f + 1.0 : f;
}

// floor(4 × frac(u)) saturated into 32 bits; NaN gives step 0.
std::int32_t step_of(double u) {
  double q = std::floor(kStepsPerCycle * wrap01(u));
  if (!(q == q)) return 0;
  if (q >= 2147483647.0) return 2147483647;
  if (q <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(q);
}

struct Mapping {
  const varne::Rect& rect;
  varne::Point at(double t, double v) const {
    const double w = rect.x1 - rect.x0;
    const double h = rect.y1 - rect.y0;
    return {static_cast<float>(rect.x0 + t * w),
            static_cast<float>((rect.y0 + rect.y1) * 0.5 - 0.4 * h * v)};
  }
};

double piece_value(LfoShape shape, double u) {
  switch (shape) {
    case LfoShape::Sqr:
      return u < 0.5 ? 1.0 : -1.0;
    case LfoShape::Ramp:
      return 1.0 - 2.0 * u;
    case LfoShape::Saw:
      return 2.0 * u - 1.0;
    case LfoShape::Tri:
      return 1.0 - 4.0 * std::abs(u - 0.5);
    default:
      return 0.0;
  }
}

// The corners of a cycle at phase `b` as preview times, inside the corner window, ascending.
// An insertion sort: stable, at most four values, and a NaN (never kept anyway) compares equal.
std::vector<double> corner_times(std::initializer_list<double> corners, double b) {
  std::vector<double> times;
  for (double c : corners) {
    double t = wrap01(c - b);
    if (t > kCornerLow && t < kCornerHigh) times.push_back(t);
  }
  for (std::size_t i = 1; i < times.size(); ++i) {
    for (std::size_t j = i; j > 0 && times[j - 1] > times[j]; --j) std::swap(times[j - 1], times[j]);
  }
  return times;
}

}  // namespace

double preview_level(std::int32_t k) {
  const std::uint32_t m = static_cast<std::uint32_t>(k) * 1664525u + 1013904223u;
  return static_cast<double>((m & 0xFFFFu) ^ (m >> 16)) / 32767.5 - 1.0;
}

std::vector<varne::Point> sine_lfo(const varne::Rect& rect, float phase) {
  const Mapping map{rect};
  const double b = wrap01(phase);
  std::vector<varne::Point> points;
  points.reserve(kSmoothSegments + 1);
  for (int i = 0; i <= kSmoothSegments; ++i) {
    const double t = static_cast<double>(i) / kSmoothSegments;
    points.push_back(map.at(t, std::sin(-2.0 * std::numbers::pi * wrap01(t + b))));
  }
  return points;
}

std::vector<varne::Point> piecewise_lfo(const varne::Rect& rect, LfoShape shape, float phase) {
  const Mapping map{rect};
  const double b = wrap01(phase);
  std::vector<varne::Point> points;
  points.push_back(map.at(0.0, piece_value(shape, wrap01(b))));
  const bool two_corners = shape == LfoShape::Sqr || shape == LfoShape::Tri;
  for (double t : two_corners ? corner_times({0.0, 0.5}, b) : corner_times({0.0}, b)) {
    const double before = piece_value(shape, wrap01(t - kBeforeCorner + b));
    const double after = piece_value(shape, wrap01(t + b));
    if (std::abs(before - after) > kJump) points.push_back(map.at(t, before));
    points.push_back(map.at(t, after));
  }
  points.push_back(map.at(1.0, piece_value(shape, wrap01(b + kCycleEnd))));
  return points;
}

std::vector<varne::Point> stepped_lfo(const varne::Rect& rect, bool smooth, float phase) {
  const Mapping map{rect};
  const double b = wrap01(phase);
  std::vector<varne::Point> points;
  if (smooth) {
    points.reserve(kSmoothSegments + 1);
    for (int i = 0; i <= kSmoothSegments; ++i) {
      const double t = static_cast<double>(i) / kSmoothSegments;
      const double q = kStepsPerCycle * wrap01(t + b);
      const std::int32_t k = step_of((t + b));
      const double e = std::exp(-5.0 * (q - k));
      // Step 0 glides from the level of step -1, not of step 3.
      const double from = preview_level(k - 1);
      points.push_back(map.at(t, from + (1.0 - e) * (preview_level(k) - from)));
    }
    return points;
  }
  points.push_back(map.at(0.0, preview_level(step_of(b))));
  for (double t : corner_times({0.0, 0.25, 0.5, 0.75}, b)) {
    points.push_back(map.at(t, preview_level(step_of(t - kBeforeCorner + b))));
    points.push_back(map.at(t, preview_level(step_of(t + b))));
  }
  points.push_back(map.at(1.0, preview_level(step_of(b + kCycleEnd))));
  return points;
}

std::vector<varne::Point> lfo_points(const varne::Rect& rect, LfoShape shape, float phase) {
  switch (shape) {
    case LfoShape::Sin:
      return sine_lfo(rect, phase);
    case LfoShape::Sh:
      return stepped_lfo(rect, false, phase);
    case LfoShape::Sg:
      return stepped_lfo(rect, true, phase);
    default:
      return piecewise_lfo(rect, shape, phase);
  }
}

void draw_lfo(const varne::Ui& ui, const varne::Rect& rect, LfoShape shape, float phase,
              varne::Color32 color) {
  const std::vector<varne::Point> points = lfo_points(rect, shape, phase);
  ui.painter().polyline(points, color, kLfoStroke);
}

}  // namespace dobrix::sound
