// The sound object of kit and sound documents, with its colour and sound-level settings.

#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

// Each table is indexed by the numeric value of its enum when writing, so its order has to follow
// the enumerators: value 1 of Hand is written as "Rise". Changing the order on one side alone
// would give saved names another meaning.
constexpr std::array<std::string_view, 2> kHandNames{"Press", "Rise"};
constexpr std::array<std::string_view, 3> kLoudNames{"drop", "hard", "soft"};
// The order differs from kPressureNames, where "chan" is entry 0 and not 1, so the value of one
// enum cannot pick a name from the other's table.
constexpr std::array<std::string_view, 5> kLoudFromNames{"hand", "chan", "poly", "mpe", "vel"};
constexpr std::array<std::string_view, 3> kPressureNames{"chan", "poly", "mpe"};
constexpr std::array<std::string_view, 5> kSurfaceNames{"Rim", "Snare", "Tom", "Hat", "Pad"};

}  // namespace

// The index is not checked, so the value has to be an enumerator with an entry in the table. The
// same holds for the four enum writers below.
void serialize(JsonWriter& w, Hand v) { w.string(kHandNames[std::size_t(v)]); }
bool deserialize(JsonNode v, Hand& out) { return read_enum(v, kHandNames, out); }

void serialize(JsonWriter& w, Loud v) { w.string(kLoudNames[std::size_t(v)]); }
bool deserialize(JsonNode v, Loud& out) { return read_enum(v, kLoudNames, out); }

void serialize(JsonWriter& w, LoudFrom v) { w.string(kLoudFromNames[std::size_t(v)]); }
bool deserialize(JsonNode v, LoudFrom& out) { return read_enum(v, kLoudFromNames, out); }

void serialize(JsonWriter& w, PressureSource v) { w.string(kPressureNames[std::size_t(v)]); }
bool deserialize(JsonNode v, PressureSource& out) { return read_enum(v, kPressureNames, out); }

void serialize(JsonWriter& w, Surface v) { w.string(kSurfaceNames[std::size_t(v)]); }
bool deserialize(JsonNode v, Surface& out) { return read_enum(v, kSurfaceNames, out); }

void serialize(JsonWriter& w, const Rgb& v) {
  w.begin_object();
  w.key("r");
  w.unsigned_integer(v.r);
  w.key("g");
  w.unsigned_integer(v.g);
  w.key("b");
  w.unsigned_integer(v.b);
  w.end_object();
}

bool deserialize(JsonNode v, Rgb& out) {
  // Filled first and copied out only when r, g and b have all been read, so a colour without its
  // "b" leaves `out` as it was.
  Rgb c;
  if (!read_record(
          v, {required("r", into(c.r)), required("g", into(c.g)), required("b", into(c.b))})) {
    return false;
  }
  out = c;
  return true;
}

// Expects a clamped sound: a poly_aftertouch not yet folded into the pressure would be lost here.
// The using declaration is needed because this member's name hides the free serialize functions,
// which the calls for `color` and the enums rely on. A key added here needs its entry in
// deserialize as well.
void Sound::serialize(JsonWriter& w) const {
  using dobrix::serialize;
  w.begin_object();
  w.key("name");
  serialize(w, name);
  w.key("color");
  serialize(w, color);
  w.key("note");
  w.unsigned_integer(note);
  w.key("voices");
  w.unsigned_integer(voices);
  w.key("level");
  w.integer(level);
  w.key("vel_level");
  w.integer(vel_level);
  w.key("pan");
  w.integer(pan);
  w.key("instability");
  w.integer(instability);
  // "poly_aftertouch" is never written: clamping has already folded it into "pressure".
  w.key("pressure");
  serialize(w, pressure);
  w.key("surface");
  serialize(w, surface);
  w.key("hand");
  serialize(w, hand);
  w.key("loud");
  serialize(w, loud);
  w.key("loud_from");
  serialize(w, loud_from);
  w.key("amp");
  serialize(w, amp);
  w.key("osc");
  serialize_records(w, osc);
  w.key("fm");
  serialize_records(w, fm);
  w.key("mix");
  serialize_records(w, mix);
  w.key("filters");
  serialize_records(w, filters);
  w.key("lfo");
  serialize_records(w, lfo);
  w.key("env");
  serialize_records(w, env);
  w.key("mods");
  serialize_records(w, mods);
  w.key("macros");
  serialize_records(w, macros);
  w.key("macro_glide");
  serialize(w, macro_glide);
  w.key("macro_snaps");
  serialize_snapshots(w, macro_snaps);
  w.key("macro_zero_cc");
  serialize_optional_u8(w, macro_zero_cc);
  w.key("macro_snap_cc");
  serialize_snap_ccs(w, macro_snap_cc);
  w.end_object();
}

// Reads the whole object into a local sound and hands it over at the end. Nothing is clamped here;
// Sound::from_json calls clamp afterwards, and that is when an old "poly_aftertouch" is folded
// into the pressure.
bool Sound::deserialize(JsonNode v, Sound& out) {
  // A default sound holds exactly the defaults of the keys that may be missing: velocity level
  // 127, pressure "chan", surface "Snare", hand "Press", loudness "hard" from "hand", eight
  // unnamed macros, an instant glide and no snapshots or controllers. Macro names stay empty
  // here; a kit fills them in.
  Sound s;
  // A missing required key fails the read, while a missing defaulted key keeps what `s` already
  // holds: without "hand" the sound is still read, without "amp" it is not. A new key therefore
  // has to be defaulted if documents saved before it are to load.
  bool ok = read_record(v, {
                               required("name", record_into(s.name)),
                               required("color", record_into(s.color)),
                               required("note", into(s.note)),
                               required("voices", into(s.voices)),
                               required("level", into(s.level)),
                               defaulted("vel_level", into(s.vel_level)),
                               required("pan", into(s.pan)),
                               defaulted("instability", into(s.instability)),
                               defaulted("pressure", record_into(s.pressure)),
                               read_only("poly_aftertouch", into(s.poly_aftertouch)),
                               defaulted("surface", record_into(s.surface)),
                               defaulted("hand", record_into(s.hand)),
                               defaulted("loud", record_into(s.loud)),
                               defaulted("loud_from", record_into(s.loud_from)),
                               required("amp", record_into(s.amp)),
                               required("osc", records_into(s.osc)),
                               required("fm", records_into(s.fm)),
                               required("mix", records_into(s.mix)),
                               required("filters", records_into(s.filters)),
                               required("lfo", records_into(s.lfo)),
                               required("env", records_into(s.env)),
                               required("mods", records_into(s.mods)),
                               defaulted("macros", records_into(s.macros)),
                               defaulted("macro_glide", record_into(s.macro_glide)),
                               defaulted("macro_snaps", snapshots_into(s.macro_snaps)),
                               defaulted("macro_zero_cc", into(s.macro_zero_cc)),
                               defaulted("macro_snap_cc", snap_ccs_into(s.macro_snap_cc)),
                           });
  // Fields read before the failure are dropped with `s`, so the caller's sound is untouched.
  if (!ok) return false;
  out = std::move(s);
  return true;
}

}  // namespace dobrix
