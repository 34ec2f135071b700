#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/core/patch.h"
#include "instrument/ui/wires/wire_geometry.h"

namespace varne {
class Ui;
}

namespace dobrix::wires {

// The shape of one cable: a dot at the source, a sagging quadratic curve S–C–E, and an arrow
// head from E to the destination P1.
struct CableInk {
  varne::Point p0;
  varne::Point start;    // S
  varne::Point control;  // C
  varne::Point end;      // E
  varne::Point p1;
  varne::Point head_left;
  varne::Point head_right;
  float dot_radius = 0.0f;
};

// The colour of a cable: wire number n gives colour n − 1 of a 32-step hue circle; a slot
// without a number takes its row's.
varne::Color32 color_of(std::size_t row, std::uint8_t wire);

// The dot's radius at scale `s`.
float dot_radius(float s);

// The cable from `p0` to `p1` at scale `s`; none when the ends are less than a point apart.
std::optional<CableInk> ink(varne::Point p0, varne::Point p1, float s);

// Paints one cable at the current scale: the dot, then the curve and the head.
void cable(const varne::Ui& ui, varne::Color32 color, varne::Point from, varne::Point to);

// The ends of row `row`'s cable: its source has a jack, its destination is set, and both the
// source's plate and the destination's dock are on the page.
std::optional<std::pair<varne::Point, varne::Point>> cable_ends(std::size_t row,
                                                                std::span<const ModSlot> slots,
                                                                const std::vector<Target>& targets,
                                                                varne::Point origin, float s);

// Paints row `row`'s cable in `color` when it has one.
void draw_cable(const varne::Ui& ui, std::size_t row, std::span<const ModSlot> slots,
                const std::vector<Target>& targets, varne::Color32 color, varne::Point origin);

// How far `q` lies from the cable drawn from `p0` to `p1`.
float cable_distance(varne::Point q, varne::Point p0, varne::Point p1, float s);

// The row whose cable lies nearest `q`, within 6 s; on a near tie the later row.
std::optional<std::size_t> cable_at(varne::Point q, std::span<const ModSlot> slots,
                                    const std::vector<Target>& targets, varne::Point origin,
                                    float s);

}  // namespace dobrix::wires
