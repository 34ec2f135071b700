#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/patch.h"

namespace dobrix::wires {

// Where the wires meet the sound page. Every position is origin + s × a design offset, so each
// function here takes the page's top-left point and the scale and reads nothing else.

// One dock: a control of the sound page that a wire can modulate.
struct Target {
  varne::Rect rect;
  ModDest dest;
  bool edge = false;  // the left-edge dock of a matrix row (its amount field is the other)
};

// One source handle: where a drag may start (hit) and where a dragged cable is anchored (plate).
struct Jack {
  varne::Rect hit;
  varne::Rect plate;
  std::string_view name;
  std::uint8_t number = 0;
  varne::Point centre;
  ModSource source;

  varne::WidgetId id() const { return varne::WidgetId::of(name, {number}); }
};

inline constexpr std::size_t kJacks = 41;
inline constexpr std::int32_t kMaxScroll = kModSlots - 4;

// The sources with a place on the page: LFOs, envelopes, the amp envelope, kit and sound macros.
bool has_jack(ModSourceKind kind);

// The docks of `sound` with matrix rows from `scroll` (clamped to 0..28) on: oscillator by
// oscillator, filter by filter (a chained filter has no pan dock), the LFO pairs, the envelopes,
// the amp row, then each visible matrix row's edge dock and amount field.
std::vector<Target> targets(const Sound& sound, std::int32_t scroll, varne::Point origin, float s);

// The 41 jacks: each LFO's row number and preview, each envelope's, the amp plate, the kit
// macros and the sound macros.
std::array<Jack, kJacks> jacks(varne::Point origin, float s);

// The rect a wire to `dest` ends on: a matrix amount goes to the row's amount field, or to the
// whole matrix when the row is scrolled away; anything else to its dock, none without one.
std::optional<varne::Rect> dock_rect(const ModDest& dest, const std::vector<Target>& targets,
                                     varne::Point origin, float s);

// The plate a source's cable leaves from; none for sources without a jack or out of range.
std::optional<varne::Rect> anchor_rect(ModSource source, varne::Point origin, float s);

// The two ends of a cable from rect `a` to rect `b`: on the facing sides, left and right when
// the centres are within 40° of level, else top and bottom.
std::pair<varne::Point, varne::Point> attach(const varne::Rect& a, const varne::Rect& b);

// The centre x and bottom y of a dock: where the amount card hangs.
varne::Point card_anchor(const varne::Rect& dock);

}  // namespace dobrix::wires
