// Kit documents: the kit object and its mixer.

#include <string>

#include "instrument/core/json_read.h"
#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

// Writes the mixer as the value of the key the caller has just written; the names here must match
// those in read_mixer.
void serialize_mixer(JsonWriter& w, const Mixer& m) {
  w.begin_object();
  w.key("mute");
  w.begin_array();
  for (bool mute : m.mute) w.boolean(mute);
  w.end_array();
  w.key("master");
  w.integer(m.master);
  w.key("soft_clip");
  w.boolean(m.soft_clip);
  w.end_object();
}

// Reads into a fresh Mixer and copies it out only on success, so a failed read leaves `out` as it
// was and a missing "soft_clip" takes the default of a new Mixer, not the old value of `out`.
bool read_mixer(JsonNode v, Mixer& out) {
  Mixer m;
  if (!read_record(
          v, {required("mute", [&m](JsonNode a) { return read_fixed_array(a, m.mute, read_bool); }),
              required("master", into(m.master)), defaulted("soft_clip", into(m.soft_clip))})) {
    return false;
  }
  out = m;
  return true;
}

}  // namespace

// Streams the kit through one writer, so members appear in the order of the calls below. Each key
// must be followed at once by its one value, including those written by the helper functions,
// which share the writer.
std::string Patch::to_json(const Patch& kit) {
  using dobrix::serialize;
  std::string out;
  // Room set aside up front to spare regrowing the string; a longer kit still fits.
  out.reserve(32768);
  JsonWriter w(out);
  w.begin_object();
  // The kit's own version stays as read; the text is always of the current format.
  w.key("version");
  // This number must stay within the range from_json accepts, or kits written here would not load
  // again.
  w.unsigned_integer(3);
  w.key("sounds");
  serialize_records(w, kit.sounds);
  w.key("mixer");
  serialize_mixer(w, kit.mixer);
  w.key("clock_override");
  w.boolean(kit.clock_override);
  w.key("clock_bpm");
  w.integer(kit.clock_bpm);
  w.key("midi_channel");
  w.unsigned_integer(kit.midi_channel);
  w.key("macros");
  serialize_records(w, kit.macros);
  w.key("macro_glide");
  serialize(w, kit.macro_glide);
  w.key("macro_snaps");
  serialize_snapshots(w, kit.macro_snaps);
  w.key("macro_zero_cc");
  serialize_optional_u8(w, kit.macro_zero_cc);
  w.key("macro_snap_cc");
  serialize_snap_ccs(w, kit.macro_snap_cc);
  w.end_object();
  return out;
}

// Parses the text into a tree, then fills a default kit from its members. Malformed JSON, a record
// that fails to read and an unsupported version all give nullopt alike, without saying which it
// was.
std::optional<Patch> Patch::from_json(std::string_view text) {
  std::optional<JsonDoc> doc = read_json_doc(text);
  if (!doc) return std::nullopt;
  // Defaults of the keys that may be missing: no clock override, 120 BPM, all channels, the
  // sixteen default kit macros, an instant glide, no snapshots and no controllers.
  Patch kit;
  bool ok = read_record(
      doc->root(), {
                       required("version", into(kit.version)),
                       required("sounds", records_into(kit.sounds)),
                       required("mixer", [&kit](JsonNode v) { return read_mixer(v, kit.mixer); }),
                       defaulted("clock_override", into(kit.clock_override)),
                       defaulted("clock_bpm", into(kit.clock_bpm)),
                       defaulted("midi_channel", into(kit.midi_channel)),
                       defaulted("macros", records_into(kit.macros)),
                       defaulted("macro_glide", record_into(kit.macro_glide)),
                       defaulted("macro_snaps", snapshots_into(kit.macro_snaps)),
                       defaulted("macro_zero_cc", into(kit.macro_zero_cc)),
                       defaulted("macro_snap_cc", snap_ccs_into(kit.macro_snap_cc)),
                   });
  // Versions 1 to 3 pass; 0 and 4 are refused even when every member was read. An older kit keeps
  // its number in `version`, though to_json writes 3 for it.
  if (!ok || kit.version < 1 || kit.version > 3) return std::nullopt;
  // Runs last, once all members are in place, so the caller only receives a kit that has been
  // through clamp().
  kit.clamp();
  return kit;
}

}  // namespace dobrix
