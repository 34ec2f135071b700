/*
 * Shapes, colours, paints and hit-tests the cables of the modulation slots. Both painting and
 * hit-testing go through cable_ends, which resolves a slot to two points, and then through ink,
 * which turns them into dot, curve and arrow head, so what is clicked matches what is seen.
 * cable_at walks the slots and measures each cable with cable_distance. Painting reads the theme's
 * scale while hit-testing takes it as an argument, so callers must pass the scale that was painted
 * with, along with the same targets and origin.
 */
#include "instrument/ui/wires/wire_ink.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::wires {
namespace {

constexpr int kWireHues = 32;
constexpr double kWireChroma = 0.612;
constexpr double kWireLift = 0.334;
constexpr int kWireHitSamples = 16;
constexpr float kWireHitReach = 6.0f;  // design points
constexpr float kWireTie = 0.001f;

float wire_length(varne::Point v) { return std::hypot(v.x, v.y); }
varne::Point wire_sub(varne::Point a, varne::Point b) { return {a.x - b.x, a.y - b.y}; }
varne::Point wire_add(varne::Point a, varne::Point b) { return {a.x + b.x, a.y + b.y}; }
varne::Point wire_mul(varne::Point a, float k) { return {a.x * k, a.y * k}; }

// Adds the lift shared by all three channels and converts to a byte. A channel at 0 becomes 85 and
// one at full chroma becomes 241, so no cable is black or fully saturated.
std::uint8_t wire_channel(double v) {
  return static_cast<std::uint8_t>(std::round(std::clamp(v + kWireLift, 0.0, 1.0) * 255.0));
}

// Distance from `q` to the segment a–b; a segment shorter than the tie counts as its start.
float wire_segment_distance(varne::Point q, varne::Point a, varne::Point b) {
  const varne::Point ab = wire_sub(b, a);
  const float len = wire_length(ab);
  if (len < kWireTie) return wire_length(wire_sub(q, a));
  // The projection of q on the line, clamped to the segment's ends. For a = (0, 0), b = (10, 0)
  // and q = (13, 4), t is 1.3 before the clamp and 1 after it, so the distance is 5, measured to
  // b.
  const float t = std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / (len * len), 0.0f, 1.0f);
  return wire_length(wire_sub(q, wire_add(a, wire_mul(ab, t))));
}

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line from o
// to a the point b lies.
float wire_cross(varne::Point o, varne::Point a, varne::Point b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool wire_in_triangle(varne::Point q, varne::Point a, varne::Point b, varne::Point c) {
  const float d1 = wire_cross(a, b, q);
  const float d2 = wire_cross(b, c, q);
  const float d3 = wire_cross(c, a, q);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  // The point is outside only when it lies on different sides of different edges. This works for
  // either winding of the corners, and a point exactly on an edge counts as inside.
  return !(negative && positive);
}

varne::Point wire_bezier_at(const CableInk& g, float t) {
  const float u = 1.0f - t;
  return wire_add(wire_add(wire_mul(g.start, u * u), wire_mul(g.control, 2.0f * u * t)),
                  wire_mul(g.end, t * t));
}

}  // namespace

varne::Color32 color_of(std::size_t row, std::uint8_t wire) {
  // Wire numbers start at 1, with 0 meaning none. Wire 1 and an unnumbered slot in row 0 share
  // colour 0, and wire 33 comes round to it again.
  const int k = wire != 0 ? (wire - 1) % kWireHues : static_cast<int>(row % kWireHues);
  const double h = std::fmod(6.0 * k / kWireHues, 6.0);
  // The middle channel, rising and falling between the six sectors of the hue circle. For wire 9,
  // k is 8 and h is 1.5, so x is half the chroma and the colour comes out as (163, 241, 85).
  const double x = kWireChroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
  const double c = kWireChroma;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(std::floor(h))) {
    case 0:
      rgb = {c, x, 0};
      break;
    case 1:
      rgb = {x, c, 0};
      break;
    case 2:
      rgb = {0, c, x};
      break;
    case 3:
      rgb = {0, x, c};
      break;
    case 4:
      rgb = {x, 0, c};
      break;
    default:
      rgb = {c, 0, x};
      break;
  }
  return varne::Color32::rgb(wire_channel(rgb[0]), wire_channel(rgb[1]), wire_channel(rgb[2]));
}

float dot_radius(float s) { return std::max(6.0f * s, 1.0f); }

std::optional<CableInk> ink(varne::Point p0, varne::Point p1, float s) {
  const varne::Point d = wire_sub(p1, p0);
  const float len = wire_length(d);
  // Written as a negated comparison so that a NaN length is refused too, before the division
  // below.
  if (!(len >= 1.0f)) return std::nullopt;
  const varne::Point u = wire_mul(d, 1.0f / len);
  const varne::Point n{-u.y, u.x};
  CableInk g;
  g.p0 = p0;
  g.p1 = p1;
  g.dot_radius = dot_radius(s);
  // At s = 1 a cable 100 long gets a head of 15 and starts 6 from p0, at the dot's rim. One only
  // 10 long gets 4.5 and 4. The two shares add up to at most 0.85 of the length, so start stays
  // before end however short the cable is.
  const float head = std::min(0.45f * len, 15.0f * s);
  const float half_width = 7.5f * s;
  g.start = wire_add(p0, wire_mul(u, std::min(g.dot_radius, 0.4f * len)));
  g.end = wire_sub(p1, wire_mul(u, head));
  const varne::Point v = wire_sub(g.end, g.start);
  const float m = wire_length(v);
  // The curve sags a little under its own weight.
  g.control = m <= 0.5f ? g.start
                        : wire_add(wire_add(g.start, wire_mul(v, 0.5f)),
                                   varne::Point{0.0f, 2.0f * std::min(0.025f * m, 10.0f * s)});
  g.head_left = wire_add(g.end, wire_mul(n, half_width));
  g.head_right = wire_sub(g.end, wire_mul(n, half_width));
  return g;
}

void cable(const varne::Ui& ui, varne::Color32 color, varne::Point from, varne::Point to) {
  const float s = theme::scale();
  varne::Painter painter = ui.painter();
  // The dot comes before the shape is tested, so a cable whose ends nearly coincide still shows
  // its source.
  painter.circle_filled(from.x, from.y, dot_radius(s), color);
  const std::optional<CableInk> g = ink(from, to, s);
  if (!g) return;
  // Same limit as in ink, where a shorter curve gets its control point on its start; such a cable
  // shows as dot and head alone.
  if (wire_length(wire_sub(g->end, g->start)) > 0.5f) {
    painter.bezier(g->start, g->control, g->end, color,
                   color.a == 0 ? 0.0f : std::max(3.0f * s, 1.0f));
  }
  painter.triangle_filled(g->p1, g->head_left, g->head_right, color);
}

std::optional<std::pair<varne::Point, varne::Point>> cable_ends(std::size_t row,
                                                                std::span<const ModSlot> slots,
                                                                const std::vector<Target>& targets,
                                                                varne::Point origin, float s) {
  if (row >= slots.size()) return std::nullopt;
  const ModSlot& slot = slots[row];
  // These two tests come first because they need only the slot. The rects can still be missing
  // afterwards, for an index out of range or a destination without a dock.
  if (!has_jack(slot.source.kind) || slot.dest.kind == ModDestKind::Off) return std::nullopt;
  const std::optional<varne::Rect> from = anchor_rect(slot.source, origin, s);
  const std::optional<varne::Rect> to = dock_rect(slot.dest, targets, origin, s);
  if (!from || !to) return std::nullopt;
  return attach(*from, *to);
}

void draw_cable(const varne::Ui& ui, std::size_t row, std::span<const ModSlot> slots,
                const std::vector<Target>& targets, varne::Color32 color, varne::Point origin) {
  if (auto ends = cable_ends(row, slots, targets, origin, theme::scale())) {
    cable(ui, color, ends->first, ends->second);
  }
}

float cable_distance(varne::Point q, varne::Point p0, varne::Point p1, float s) {
  const std::optional<CableInk> g = ink(p0, p1, s);
  // With no shape only the dot is painted, but the distance is then measured to its centre and not
  // to its rim.
  if (!g) return wire_length(wire_sub(q, p0));
  // Zero anywhere inside the dot; a point 10 from p0 with a radius of 6 is 4 away.
  float best = std::max(0.0f, wire_length(wire_sub(q, p0)) - g->dot_radius);
  varne::Point previous = g->start;
  // The curve is measured as 16 straight pieces along its centre line, so its thickness is not
  // taken off.
  for (int k = 1; k <= kWireHitSamples; ++k) {
    const varne::Point next = wire_bezier_at(*g, static_cast<float>(k) / kWireHitSamples);
    best = std::min(best, wire_segment_distance(q, previous, next));
    previous = next;
  }
  if (wire_in_triangle(q, g->p1, g->head_left, g->head_right)) return 0.0f;
  best = std::min({best, wire_segment_distance(q, g->p1, g->head_left),
                   wire_segment_distance(q, g->head_left, g->head_right),
                   wire_segment_distance(q, g->head_right, g->p1)});
  return best;
}

std::optional<std::size_t> cable_at(varne::Point q, std::span<const ModSlot> slots,
                                    const std::vector<Target>& targets, varne::Point origin,
                                    float s) {
  std::optional<std::size_t> found;
  // Starting from the reach instead of infinity makes the limit part of the search: a cable
  // farther than this, beyond the tie, never becomes the find.
  float best = kWireHitReach * s;
  for (std::size_t row = 0; row < slots.size(); ++row) {
    const auto ends = cable_ends(row, slots, targets, origin, s);
    if (!ends) continue;
    const float d = cable_distance(q, ends->first, ends->second, s);
    // Within the tie the later row wins: it is drawn above.
    if (d < best - kWireTie || std::abs(d - best) <= kWireTie) {
      found = row;
      best = d;
    }
  }
  return found;
}

}  // namespace dobrix::wires
