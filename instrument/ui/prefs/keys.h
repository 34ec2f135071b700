#pragma once

// The computer-keyboard settings as "keys.json" holds them.

#include <cstdint>
#include <optional>

#include "instrument/core/json_doc.h"
#include "instrument/core/json_value.h"

namespace dobrix::keys {

// Which note a number key plays for its pad.
enum class TriggerPlay : std::uint8_t { Normal, Ricochet, Reversed };

struct Keys {
  bool preset_keys = true;              // comma and period step the sound presets
  bool trigger_keys = true;             // the number keys 1 to 6 play the pads
  std::int32_t trigger_velocity = 127;  // 0..127
  TriggerPlay trigger_play = TriggerPlay::Normal;

  bool operator==(const Keys&) const = default;
};

// The velocity within 0..127.
std::int32_t clamp_velocity(std::int32_t velocity);

// The settings from the file's object or array form, in the key order "preset_keys",
// "trigger_keys", "trigger_velocity", "trigger_play"; absent values keep their defaults and the
// velocity is clamped. Any play text other than "ricochet", "pre", "post" or "reversed" plays the
// normal note. None when a value has the wrong type or an integer lies beyond 32 bits.
std::optional<Keys> read_keys(JsonNode document);

// The object form, keys in that order.
JsonValue keys_json(const Keys& keys);

}  // namespace dobrix::keys
