// Modulation slots, their sources and their targets in kit and sound documents.

#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

// Indexed by the value of ModSourceKind when writing and searched when reading, so the order must
// follow the enum. The texts are the stored form: changing one makes documents that hold the old
// text unreadable for that kind. A name left out still compiles and leaves an empty text at the
// end.
constexpr std::array<std::string_view, kModSourceKinds> kSourceNames{
    "Off", "Velocity", "Note", "Aftertouch", "Poly",   "Mpe", "PitchBend", "Gate",
    "Cc",  "Random",   "Lfo",  "Env",        "AmpEnv", "Osc", "Global",    "Sound"};

// Bound to the order of ModDestKind in the same way as the source names are to theirs.
constexpr std::array<std::string_view, kModDestKinds> kDestNames{
    "Off",        "OscPitch",    "OscShape",  "FmAmount",    "MixerSend",  "MixerDry",
    "MixerPan",   "FilterFreq",  "FilterRes", "FilterDrive", "FilterGain", "FilterPan",
    "LfoRate",    "LfoHumanise", "LfoDepth",  "EnvAttack",   "EnvDecay",   "EnvSustain",
    "EnvRelease", "AmpAttack",   "AmpDecay",  "AmpSustain",  "AmpRelease", "AmpLevel",
    "AmpPan",     "ModAmount"};

// The field names of the two-index targets: the oscillator, then the FM slot or the filter.
std::string_view second_field(ModDestKind kind) {
  return kind == ModDestKind::FmAmount ? "slot" : "filter";
}

}  // namespace

// A kind without an index becomes a bare string such as "Velocity"; one with an index becomes an
// object with a single key, such as {"Lfo": 2}. The controller number is not written here but
// beside the source, as the slot's "cc".
void serialize(JsonWriter& w, const ModSource& v) {
  std::string_view name = kSourceNames[std::size_t(v.kind)];
  if (!v.has_index()) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  w.unsigned_integer(v.index);
  w.end_object();
}

bool deserialize(JsonNode v, ModSource& out) {
  // Indexes are taken as they stand, 0 to 255; nothing checks them against the parts a sound has.
  uint8_t index = 0;
  std::array<JsonVariant, kModSourceKinds> variants;
  for (std::size_t k = 0; k < variants.size(); ++k) {
    variants[k].name = kSourceNames[k];
    // Asking has_index of a throwaway source keeps the reader on the same rule as the writer. All
    // payloads share the one index, which stays 0 for a kind that has none.
    if (ModSource::of(ModSourceKind(k)).has_index()) variants[k].payload = into(index);
  }
  std::optional<std::size_t> k = read_variant(v, variants);
  if (!k) return false;
  // The variants were filled in enum order, so the position found is the kind itself.
  out = ModSource::of(ModSourceKind(*k), index);
  return true;
}

// The payload of the kind picks one of three shapes: a bare name, a name with one number, or a
// name with two named numbers, such as {"FmAmount": {"osc": 1, "slot": 2}}.
void serialize(JsonWriter& w, const ModDest& v) {
  std::string_view name = kDestNames[std::size_t(v.kind)];
  ModDest::Payload data = ModDest::payload_of(v.kind);
  if (data == ModDest::Payload::None) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  if (data == ModDest::Payload::Index) {
    w.unsigned_integer(v.index);
  } else {
    w.begin_object();
    w.key("osc");
    w.unsigned_integer(v.index);
    w.key(second_field(v.kind));
    w.unsigned_integer(v.sub);
    w.end_object();
  }
  w.end_object();
}

bool deserialize(JsonNode v, ModDest& out) {
  // The payload readers write into this local while parsing, and out is assigned only after
  // everything was read, so a failed read leaves the caller's target unchanged.
  ModDest dest;
  std::array<JsonVariant, kModDestKinds> variants;
  for (std::size_t k = 0; k < variants.size(); ++k) {
    ModDestKind kind = ModDestKind(k);
    variants[k].name = kDestNames[k];
    switch (ModDest::payload_of(kind)) {
      case ModDest::Payload::None:
        break;
      case ModDest::Payload::Index:
        variants[k].payload = into(dest.index);
        break;
      case ModDest::Payload::Pair:
        // Both fields, in any order, or the array of the two.
        variants[k].payload = [&dest, kind](JsonNode fields) {
          return read_record(fields, {required("osc", into(dest.index)),
                                      required(second_field(kind), into(dest.sub))});
        };
        break;
    }
  }
  std::optional<std::size_t> k = read_variant(v, variants);
  if (!k) return false;
  dest.kind = ModDestKind(*k);
  out = dest;
  return true;
}

void serialize(JsonWriter& w, const ModSlot& v) {
  w.begin_object();
  w.key("source");
  serialize(w, v.source);
  w.key("cc");
  w.unsigned_integer(v.cc);
  w.key("dest");
  serialize(w, v.dest);
  w.key("amount");
  w.integer(v.amount);
  w.key("wire");
  w.unsigned_integer(v.wire);
  w.end_object();
}

// Only "wire" may be missing from a document; the lack of another field fails the whole slot and
// leaves out as it was.
bool deserialize(JsonNode v, ModSlot& out) {
  ModSlot slot;
  if (!read_record(v,
                   {required("source", record_into(slot.source)), required("cc", into(slot.cc)),
                    required("dest", record_into(slot.dest)), required("amount", into(slot.amount)),
                    defaulted("wire", into(slot.wire))})) {
    return false;
  }
  out = slot;
  return true;
}

}  // namespace dobrix
