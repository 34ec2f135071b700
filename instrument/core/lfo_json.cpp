// LFOs and note divisions in kit and sound documents.

#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

// Indexed by the enum's value, so the order must match LfoShape: a name moved here alone would
// change which shape is written and read. A shape added without a name still compiles and leaves
// an empty string in the last place.
constexpr std::array<std::string_view, kLfoShapes> kLfoShapeNames{"Sin", "Sqr", "Ramp", "Saw",
                                                                  "Tri", "Sh",  "Sg"};
constexpr std::array<std::string_view, kDivisions> kDivisionNames{
    "N1_16", "N1_8", "N1_4",  "N1_2",  "N1_1",  "N2_1", "N4_1",
    "N3_2",  "N3_4", "N1_4d", "N1_8d", "N1_4t", "N1_8t"};

}  // namespace

// The index is unchecked, so `v` must be one of the named shapes.
void serialize(JsonWriter& w, LfoShape v) { w.string(kLfoShapeNames[std::size_t(v)]); }
bool deserialize(JsonNode v, LfoShape& out) { return read_enum(v, kLfoShapeNames, out); }

void serialize(JsonWriter& w, Division v) { w.string(kDivisionNames[std::size_t(v)]); }
bool deserialize(JsonNode v, Division& out) { return read_enum(v, kDivisionNames, out); }

void serialize(JsonWriter& w, const Lfo& v) {
  w.begin_object();
  w.key("shape");
  serialize(w, v.shape);
  w.key("sync");
  w.boolean(v.sync);
  w.key("rate");
  w.integer(v.rate);
  // Written even for an LFO that is not synced, as is the rate for a synced one, because the
  // reader below lists all six fields as required.
  w.key("division");
  serialize(w, v.division);
  w.key("humanise");
  w.integer(v.humanise);
  w.key("reset");
  w.boolean(v.reset);
  w.end_object();
}

// Fields are read into a local LFO and copied over only once the whole record has been accepted,
// so a failed read leaves `out` as it was.
bool deserialize(JsonNode v, Lfo& out) {
  Lfo lfo;
  if (!read_record(
          v, {required("shape", record_into(lfo.shape)), required("sync", into(lfo.sync)),
              required("rate", into(lfo.rate)), required("division", record_into(lfo.division)),
              required("humanise", into(lfo.humanise)), required("reset", into(lfo.reset))})) {
    return false;
  }
  out = lfo;
  return true;
}

}  // namespace dobrix
