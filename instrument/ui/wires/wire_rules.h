#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "framework/ui/widget_id.h"
#include "instrument/core/patch.h"

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::wires {

// A wire's amount runs from −127 to 127.
inline constexpr std::int32_t kMaxAmount = 127;

// The amount card's value field of modulation row `row`.
varne::WidgetId amount_field_id(std::size_t row);

// The first row whose source and destination are both Off.
std::optional<std::size_t> first_free_row(std::span<const ModSlot> slots);

// Whether a wire from `source` may be dropped on `dest`: never a second wire from the same source
// to the same place, and a matrix amount only of a row that exists and that the new wire will not
// itself take.
bool accepts(std::span<const ModSlot> slots, ModSource source, const ModDest& dest);

// Moves the colour generator in `seed` on and picks the new wire's colour index (0..31): the
// first from seed mod 32 upwards that no set row uses, or the start index when all are used.
std::uint8_t next_color_index(std::uint32_t& seed, std::span<const ModSlot> slots);

// The amount typed into row `row`'s card, if it is being typed: a number is clamped to
// −127..127, stored in `sound` when it differs and sent to the host of pad `pad` either way;
// text that is no number is dropped. The typing ends.
void commit_typed_amount(View& view, Sound& sound, HostSurface& host, std::size_t pad,
                         std::size_t row, bool& changed);

// Closes the amount card without committing anything; its field stops being typed or dragged.
void close_card(View& view);

// Empties row `row` of the slots of sound `sound` (closing its amount card) and tells the host
// its amount is 0. False, sending nothing, for an already empty row or one past the slots.
bool clear_mod_row(View& view, std::span<ModSlot> slots, HostSurface& host, std::size_t sound,
                   std::size_t row);

}  // namespace dobrix::wires
