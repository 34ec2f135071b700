// Macros and their glides in kit and sound documents.

#include "instrument/core/record_json.h"

namespace dobrix {

void serialize(JsonWriter& w, const Macro& v) {
  w.begin_object();
  w.key("name");
  serialize(w, v.name);
  w.key("cc");
  serialize_optional_u8(w, v.cc);
  w.key("value");
  w.integer(v.value);
  w.end_object();
}

bool deserialize(JsonNode v, Macro& out) {
  Macro macro;
  if (!read_record(v, {required("name", record_into(macro.name)), defaulted("cc", into(macro.cc)),
                       defaulted("value", into(macro.value))})) {
    return false;
  }
  out = macro;
  return true;
}

// Two forms: an instant glide is the bare string "Instant", a timed one an object whose single key
// "Division" holds the division's name.
void serialize(JsonWriter& w, const MacroGlide& v) {
  if (v.is_instant()) {
    w.string("Instant");
    return;
  }
  w.begin_object();
  w.key("Division");
  serialize(w, v.division());
  w.end_object();
}

bool deserialize(JsonNode v, MacroGlide& out) {
  Division division = Division::N1_4;
  std::optional<std::size_t> i =
      read_variant(v, {{"Instant", {}}, {"Division", record_into(division)}});
  // `out` is not touched on failure.
  if (!i) return false;
  // The index is the position in the list given to `read_variant`, so 0 is "Instant"; reordering
  // that list means changing this test. The N1_4 set above is not used for an instant glide.
  out = *i == 0 ? MacroGlide::instant() : MacroGlide::over(division);
  return true;
}

}  // namespace dobrix
