/*
 * Holds the rules for modulation rows that the wire drawing and the amount card share: which row
 * is free, where a wire may land, which colour it takes, and how an amount is committed or a row
 * emptied. Rows are changed in place; the host is told only when it automates, and the caller
 * learns of a change through a flag or the result.
 */
#include "instrument/ui/wires/wire_rules.h"

#include <algorithm>
#include <array>

#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/typed_text.h"
#include "instrument/ui/wires/wire_geometry.h"

namespace dobrix::wires {
namespace {

constexpr std::size_t kWireColors = 32;

// Both ends must be Off; a row with just one end set is still taken.
bool wire_row_free(const ModSlot& slot) {
  return slot.source.kind == ModSourceKind::Off && slot.dest.kind == ModDestKind::Off;
}

ParamKey wire_amount_key(std::size_t pad, std::size_t row) {
  return ParamKey::mod_amount(static_cast<std::uint8_t>(pad), static_cast<std::uint8_t>(row));
}

}  // namespace

// Made from the row alone, so the id does not tell pads apart.
varne::WidgetId amount_field_id(std::size_t row) {
  return varne::WidgetId::of("wire-amt", {static_cast<std::int64_t>(row)});
}

std::optional<std::size_t> first_free_row(std::span<const ModSlot> slots) {
  for (std::size_t r = 0; r < slots.size(); ++r) {
    if (wire_row_free(slots[r])) return r;
  }
  return std::nullopt;
}

bool accepts(std::span<const ModSlot> slots, ModSource source, const ModDest& dest) {
  for (const ModSlot& slot : slots) {
    if (slot.source == source && slot.dest.eq(dest)) return false;
  }
  // If row 3 is the first free one, the amount of row 3 is refused, since the wire would land
  // there and drive itself; row 4 is accepted.
  if (dest.kind != ModDestKind::ModAmount) return true;
  if (dest.index >= kModSlots) return false;
  const std::optional<std::size_t> free = first_free_row(slots);
  return free && *free != dest.index;
}

std::uint8_t next_color_index(std::uint32_t& seed, std::span<const ModSlot> slots) {
  seed = seed * 1664525u + 1013904223u;
  if (seed == 0) seed = 1;
  std::array<bool, kWireColors> used{};
  for (std::size_t r = 0; r < slots.size(); ++r) {
    const ModSlot& slot = slots[r];
    // Rows set at one end only hold no colour back.
    if (slot.source.kind == ModSourceKind::Off || slot.dest.kind == ModDestKind::Off) continue;
    // A stored colour is one up from its index; 0 means none stored, and the row's number then
    // gives the colour.
    if (slot.wire != 0) {
      used[(slot.wire - 1u) % kWireColors] = true;
    } else if (has_jack(slot.source.kind)) {
      used[r % kWireColors] = true;
    }
  }
  // A seed of 0 steps to 1013904223, which leaves 31: index 31 is tried first, then 0, 1 and so
  // on.
  const std::size_t start = seed % kWireColors;
  for (std::size_t i = 0; i < kWireColors; ++i) {
    const std::size_t k = (start + i) % kWireColors;
    if (!used[k]) return static_cast<std::uint8_t>(k);
  }
  return static_cast<std::uint8_t>(start);
}

void commit_typed_amount(View& view, Sound& sound, HostSurface& host, std::size_t pad,
                         std::size_t row, bool& changed) {
  // When another field has the keyboard this does nothing, and that typing goes on.
  if (row >= sound.mods.size() || view.typing != amount_field_id(row)) return;
  if (const std::optional<std::int32_t> typed = widgets::parse_i32(view.typed_text)) {
    // 300 becomes 127 and -200 becomes -127.
    const std::int32_t amount = std::clamp(*typed, -kMaxAmount, kMaxAmount);
    std::int32_t& stored = sound.mods[row].amount;
    if (stored != amount) {
      stored = amount;
      changed = true;
    }
    if (host.automates()) host.set_plain(wire_amount_key(pad, row), amount);
  }
  view.typing.reset();
}

void close_card(View& view) {
  const varne::WidgetId field = amount_field_id(view.wire_card.row);
  if (view.typing == field) view.typing.reset();
  if (view.dragging == field) view.dragging.reset();
  view.wire_card.state = WireCard::State::Closed;
}

bool clear_mod_row(View& view, std::span<ModSlot> slots, HostSurface& host, std::size_t sound,
                   std::size_t row) {
  if (row >= slots.size()) return false;
  const WireCard& card = view.wire_card;
  // Closed before the empty check, so the card goes even when the row has nothing to clear, and no
  // typed amount can reach the emptied row.
  if (card.open() && card.pad == sound && card.row == row) close_card(view);
  // Stricter than being free: a row with both ends Off but an amount left over is still reset.
  if (slots[row] == ModSlot{}) return false;
  slots[row] = ModSlot{};
  if (host.automates()) host.set_plain(wire_amount_key(sound, row), 0.0);
  return true;
}

}  // namespace dobrix::wires
