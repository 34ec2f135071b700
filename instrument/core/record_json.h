#pragma once

// The records of kit and sound documents in JSON. Every record and enumeration T has
//   void serialize(JsonWriter&, const T&)       compact, every key in its fixed order;
//   bool deserialize(JsonNode, T& out)          false fails the document, `out` is then untouched;
// and the templates below find them by argument-dependent lookup, so that fixed arrays of records
// and the field lists of enclosing records are written with one line each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "instrument/core/json_doc.h"
#include "instrument/core/json_map.h"
#include "instrument/core/json_write.h"
#include "instrument/core/patch.h"

namespace dobrix {

// Oscillators, FM rows and mixer strips.
void serialize(JsonWriter& w, Wave v);
bool deserialize(JsonNode v, Wave& out);
void serialize(JsonWriter& w, FmLaw v);
bool deserialize(JsonNode v, FmLaw& out);
void serialize(JsonWriter& w, const FmSource& v);
bool deserialize(JsonNode v, FmSource& out);
void serialize(JsonWriter& w, const FmSlot& v);
bool deserialize(JsonNode v, FmSlot& out);
void serialize(JsonWriter& w, const FmRow& v);
bool deserialize(JsonNode v, FmRow& out);
void serialize(JsonWriter& w, const OscMix& v);
bool deserialize(JsonNode v, OscMix& out);
void serialize(JsonWriter& w, const Osc& v);
bool deserialize(JsonNode v, Osc& out);

// Filters, LFOs and envelopes.
void serialize(JsonWriter& w, FilterKind v);
bool deserialize(JsonNode v, FilterKind& out);
void serialize(JsonWriter& w, const Filter& v);
bool deserialize(JsonNode v, Filter& out);
void serialize(JsonWriter& w, LfoShape v);
bool deserialize(JsonNode v, LfoShape& out);
void serialize(JsonWriter& w, Division v);
bool deserialize(JsonNode v, Division& out);
void serialize(JsonWriter& w, const Lfo& v);
bool deserialize(JsonNode v, Lfo& out);
void serialize(JsonWriter& w, const Adsr& v);
bool deserialize(JsonNode v, Adsr& out);

// Modulation slots.
void serialize(JsonWriter& w, const ModSource& v);
bool deserialize(JsonNode v, ModSource& out);
void serialize(JsonWriter& w, const ModDest& v);
bool deserialize(JsonNode v, ModDest& out);
void serialize(JsonWriter& w, const ModSlot& v);
bool deserialize(JsonNode v, ModSlot& out);

// Names, macros and the sound-level values; names and macros are shared with the kit.
void serialize(JsonWriter& w, const Name& v);
bool deserialize(JsonNode v, Name& out);
void serialize(JsonWriter& w, const Macro& v);
bool deserialize(JsonNode v, Macro& out);
void serialize(JsonWriter& w, const MacroGlide& v);
bool deserialize(JsonNode v, MacroGlide& out);
void serialize(JsonWriter& w, const Rgb& v);
bool deserialize(JsonNode v, Rgb& out);
void serialize(JsonWriter& w, Hand v);
bool deserialize(JsonNode v, Hand& out);
void serialize(JsonWriter& w, Loud v);
bool deserialize(JsonNode v, Loud& out);
void serialize(JsonWriter& w, LoudFrom v);
bool deserialize(JsonNode v, LoudFrom& out);
void serialize(JsonWriter& w, PressureSource v);
bool deserialize(JsonNode v, PressureSource& out);
void serialize(JsonWriter& w, Surface v);
bool deserialize(JsonNode v, Surface& out);

// The sound object, for the kit's array of sounds.
inline void serialize(JsonWriter& w, const Sound& v) { v.serialize(w); }
inline bool deserialize(JsonNode v, Sound& out) { return Sound::deserialize(v, out); }

// A field reader for one record: required("amp", record_into(sound.amp)).
template <typename T>
JsonReadFn record_into(T& out) {
  return [&out](JsonNode v) { return deserialize(v, out); };
}

// A field reader for a fixed array of records, which must hold exactly N of them.
template <typename T, std::size_t N>
JsonReadFn records_into(std::array<T, N>& out) {
  return [&out](JsonNode v) {
    return read_fixed_array(v, out, [](JsonNode item, T& t) { return deserialize(item, t); });
  };
}

template <typename T, std::size_t N>
void serialize_records(JsonWriter& w, const std::array<T, N>& items) {
  w.begin_array();
  for (const T& item : items) serialize(w, item);
  w.end_array();
}

// Null for none.
void serialize_optional_u8(JsonWriter& w, const std::optional<uint8_t>& v);

// Macro snapshots: null for an empty snapshot, else one integer per macro. Spelled out rather
// than Snapshots<N>, whose int parameter cannot be deduced from std::array's size.
template <std::size_t N>
void serialize_snapshots(
    JsonWriter& w, const std::array<std::optional<std::array<int32_t, N>>, kSnapshots>& snaps) {
  w.begin_array();
  for (const auto& snap : snaps) {
    if (!snap) {
      w.null();
      continue;
    }
    w.begin_array();
    for (int32_t value : *snap) w.integer(value);
    w.end_array();
  }
  w.end_array();
}

template <std::size_t N>
JsonReadFn snapshots_into(std::array<std::optional<std::array<int32_t, N>>, kSnapshots>& out) {
  return [&out](JsonNode v) {
    return read_fixed_array(v, out, [](JsonNode item, std::optional<std::array<int32_t, N>>& snap) {
      return read_optional(item, snap, [](JsonNode values, std::array<int32_t, N>& a) {
        return read_fixed_array(values, a, read_i32);
      });
    });
  };
}

// Snapshot recall controllers: null for none.
void serialize_snap_ccs(JsonWriter& w, const SnapCcs& ccs);
JsonReadFn snap_ccs_into(SnapCcs& out);

}  // namespace dobrix
