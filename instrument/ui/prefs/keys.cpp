/*
 * Converts the keyboard settings from JSON and back. Reading fills a default Keys in one
 * read_record call and then clamps the velocity; writing emits the same four keys in the same
 * order. The play mode travels as text, so the name table and play_from_text must agree on
 * spelling.
 */
#include "instrument/ui/prefs/keys.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "instrument/core/json_map.h"

namespace dobrix::keys {

namespace {

// Names written for each play mode, in enumeration order.
constexpr std::array<std::string_view, 3> kPlayNames = {"normal", "ricochet", "reversed"};

TriggerPlay play_from_text(std::string_view text) {
  // "pre" and "post" are older names of the ricochet variant.
  if (text == "ricochet" || text == "pre" || text == "post") return TriggerPlay::Ricochet;
  // The match is case-sensitive: "Reversed" falls through to Normal.
  if (text == "reversed") return TriggerPlay::Reversed;
  return TriggerPlay::Normal;
}

}  // namespace

std::int32_t clamp_velocity(std::int32_t velocity) { return std::clamp(velocity, 0, 127); }

std::optional<Keys> read_keys(JsonNode document) {
  Keys keys;
  const bool ok = read_record(document, {defaulted("preset_keys", into(keys.preset_keys)),
                                         defaulted("trigger_keys", into(keys.trigger_keys)),
                                         defaulted("trigger_velocity", into(keys.trigger_velocity)),
                                         defaulted("trigger_play", [&](JsonNode v) {
                                           std::string text;
                                           // A value that is not a string fails the whole record,
                                           // while an unknown string is accepted as Normal.
                                           if (!read_string(v, text)) return false;
                                           keys.trigger_play = play_from_text(text);
                                           return true;
                                         })});
  if (!ok) return std::nullopt;
  // Runs after the type check, so 300 becomes 127 and -5 becomes 0.
  keys.trigger_velocity = clamp_velocity(keys.trigger_velocity);
  return keys;
}

JsonValue keys_json(const Keys& keys) {
  JsonValue document = JsonValue::object();
  document.add("preset_keys", JsonValue::from_bool(keys.preset_keys));
  document.add("trigger_keys", JsonValue::from_bool(keys.trigger_keys));
  document.add("trigger_velocity", JsonValue::from_int(keys.trigger_velocity));
  // The enumerator is the index into kPlayNames, so a new mode needs its name at the same
  // position.
  document.add("trigger_play",
               JsonValue::from_string(std::string(kPlayNames[std::size_t(keys.trigger_play)])));
  return document;
}

}  // namespace dobrix::keys
