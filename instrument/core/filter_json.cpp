// Filters in kit and sound documents.

#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

constexpr std::array<std::string_view, kFilterKinds> kFilterKindNames{
    "Lp24", "Lp12", "Hp24", "Hp12", "Bp12",   "Nc12",
    "Lpac", "Lpob", "Lpms", "Lppg", "CmbPos", "CmbNeg"};

}  // namespace

void serialize(JsonWriter& w, FilterKind v) { w.string(kFilterKindNames[std::size_t(v)]); }
bool deserialize(JsonNode v, FilterKind& out) { return read_enum(v, kFilterKindNames, out); }

void serialize(JsonWriter& w, const Filter& v) {
  w.begin_object();
  w.key("kind");
  serialize(w, v.kind);
  w.key("freq_hz");
  w.f32(v.freq_hz);
  w.key("res");
  w.integer(v.res);
  w.key("drive");
  w.integer(v.drive);
  w.key("chain");
  serialize_optional_u8(w, v.chain);
  w.key("gain");
  w.integer(v.gain);
  w.key("pan");
  w.integer(v.pan);
  w.end_object();
}

bool deserialize(JsonNode v, Filter& out) {
  Filter f;
  // Only "chain" may be missing; in the positional form it still holds its place, since the
  // two values behind it are required.
  if (!read_record(v, {required("kind", record_into(f.kind)), required("freq_hz", into(f.freq_hz)),
                       required("res", into(f.res)), required("drive", into(f.drive)),
                       defaulted("chain", into(f.chain)), required("gain", into(f.gain)),
                       required("pan", into(f.pan))})) {
    return false;
  }
  out = f;
  return true;
}

}  // namespace dobrix
