// Oscillators, their FM rows and their mixer strips in kit and sound documents.

#include "instrument/core/record_json.h"
#include "instrument/core/sample_json.h"

namespace dobrix {

namespace {

// A name's position is the value of its Wave, so "Tri" at position 3 stands for Wave::Tri. The two
// orders must stay alike, because writing and reading both go through this table.
constexpr std::array<std::string_view, kWaves> kWaveNames{"Sin",  "Sqr", "Saw", "Tri", "White",
                                                          "Pink", "Wav", "Phy", "Phx"};
constexpr std::array<std::string_view, 2> kFmLawNames{"Linear", "Exp"};

}  // namespace

// The value indexes the table unchecked, so it must be one of the nine named waves.
void serialize(JsonWriter& w, Wave v) { w.string(kWaveNames[std::size_t(v)]); }
bool deserialize(JsonNode v, Wave& out) { return read_enum(v, kWaveNames, out); }

void serialize(JsonWriter& w, FmLaw v) { w.string(kFmLawNames[std::size_t(v)]); }
bool deserialize(JsonNode v, FmLaw& out) { return read_enum(v, kFmLawNames, out); }

void serialize(JsonWriter& w, const FmSource& v) {
  // An Off source is written as a bare string, which drops its index and law. FmSource equality
  // ignores those two as well, so nothing that counts is lost.
  if (v.kind == FmSource::Kind::Off) {
    w.string("Off");
    return;
  }
  // Oscillator 2 with the exponential law becomes {"Osc":{"index":2,"law":"Exp"}}: the single
  // outer key names the variant.
  w.begin_object();
  w.key("Osc");
  w.begin_object();
  w.key("index");
  w.unsigned_integer(v.index);
  w.key("law");
  serialize(w, v.law);
  w.end_object();
  w.end_object();
}

bool deserialize(JsonNode v, FmSource& out) {
  FmSource osc = FmSource::osc(0, FmLaw::Linear);
  // The index is taken as it stands; clamping turns one beyond the oscillators into Off.
  std::optional<std::size_t> i = read_variant(
      v, {{"Off", {}}, {"Osc", [&](JsonNode fields) {
                          return read_record(fields, {required("index", into(osc.index)),
                                                      required("law", record_into(osc.law))});
                        }}});
  if (!i) return false;
  // The result is the position in the list above, 0 for "Off" and 1 for "Osc", so reordering those
  // entries means changing this test too.
  out = *i == 0 ? FmSource::off() : osc;
  return true;
}

void serialize(JsonWriter& w, const FmSlot& v) {
  w.begin_object();
  w.key("source");
  serialize(w, v.source);
  w.key("amount");
  w.integer(v.amount);
  w.end_object();
}

bool deserialize(JsonNode v, FmSlot& out) {
  // The fields go into a local slot first, so a record that fails halfway leaves `out` as it was.
  // The amount is not checked here; Sound::clamp brings it into range.
  FmSlot slot;
  if (!read_record(v, {required("source", record_into(slot.source)),
                       required("amount", into(slot.amount))})) {
    return false;
  }
  out = slot;
  return true;
}

void serialize(JsonWriter& w, const FmRow& v) {
  w.begin_object();
  w.key("slots");
  serialize_records(w, v.slots);
  w.key("through_zero");
  w.boolean(v.through_zero);
  w.end_object();
}

bool deserialize(JsonNode v, FmRow& out) {
  FmRow row;
  if (!read_record(v, {required("slots", records_into(row.slots)),
                       required("through_zero", into(row.through_zero))})) {
    return false;
  }
  out = row;
  return true;
}

void serialize(JsonWriter& w, const OscMix& v) {
  w.begin_object();
  w.key("send");
  w.begin_array();
  // A send's position in the array is the filter it feeds, so the order carries meaning.
  for (int32_t send : v.send) w.integer(send);
  w.end_array();
  w.key("dry");
  w.integer(v.dry);
  w.key("pan");
  w.integer(v.pan);
  w.end_object();
}

bool deserialize(JsonNode v, OscMix& out) {
  OscMix mix;
  if (!read_record(
          v, {required("send",
                       [&](JsonNode sends) { return read_fixed_array(sends, mix.send, read_i32); }),
              required("dry", into(mix.dry)), required("pan", into(mix.pan))})) {
    return false;
  }
  out = mix;
  return true;
}

void serialize(JsonWriter& w, const Osc& v) {
  w.begin_object();
  w.key("wave");
  serialize(w, v.wave);
  w.key("semitones");
  w.integer(v.semitones);
  w.key("cents");
  w.integer(v.cents);
  w.key("shape");
  w.integer(v.shape);
  // Only the path travels, whatever the wave; the frames are loaded from it after reading.
  w.key("sample");
  // A sample without a path has nothing to be loaded from later, so it is written as null, exactly
  // like no sample at all, and is gone after reading back.
  if (v.sample && !v.sample->path.empty()) {
    w.string(v.sample->path);
  } else {
    w.null();
  }
  w.end_object();
}

bool deserialize(JsonNode v, Osc& out) {
  Osc osc;
  // "sample" is required even though it may be null.
  if (!read_record(
          v,
          {required("wave", record_into(osc.wave)), required("semitones", into(osc.semitones)),
           required("cents", into(osc.cents)), required("shape", into(osc.shape)),
           required("sample", [&](JsonNode sample) { return de_sample(sample, osc.sample); })})) {
    return false;
  }
  // Osc holds a shared pointer, so moving hands the reference over without touching its count; the
  // records above hold plain values and are simply copied.
  out = std::move(osc);
  return true;
}

}  // namespace dobrix
