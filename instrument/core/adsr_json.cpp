// Envelopes in kit and sound documents.

#include "instrument/core/record_json.h"

namespace dobrix {

// The keys must stay the four names that deserialize asks for, or a written envelope would not
// read back.
void serialize(JsonWriter& w, const Adsr& v) {
  w.begin_object();
  w.key("attack");
  w.integer(v.attack);
  w.key("decay");
  w.integer(v.decay);
  w.key("sustain");
  w.integer(v.sustain);
  w.key("release");
  w.integer(v.release);
  w.end_object();
}

bool deserialize(JsonNode v, Adsr& out) {
  Adsr a;
  if (!read_record(v,
                   {required("attack", into(a.attack)), required("decay", into(a.decay)),
                    required("sustain", into(a.sustain)), required("release", into(a.release))})) {
    return false;
  }
  // Assigned only once the whole record has read, so a refused one leaves the caller's envelope
  // untouched.
  out = a;
  return true;
}

}  // namespace dobrix
