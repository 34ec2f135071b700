/*
 * Writes and reads optional bytes and the fixed array of snapshot controllers, with null standing
 * for none.
 */
#include "instrument/core/record_json.h"

namespace dobrix {

void serialize_optional_u8(JsonWriter& w, const std::optional<uint8_t>& v) {
  if (v) {
    w.unsigned_integer(*v);
  } else {
    w.null();
  }
}

void serialize_snap_ccs(JsonWriter& w, const SnapCcs& ccs) {
  w.begin_array();
  for (const std::optional<uint8_t>& cc : ccs) serialize_optional_u8(w, cc);
  w.end_array();
}

// The reader holds a reference, so `out` must outlive it.
JsonReadFn snap_ccs_into(SnapCcs& out) {
  return [&out](JsonNode v) {
    return read_fixed_array(v, out, [](JsonNode item, std::optional<uint8_t>& cc) {
      return read_optional(item, cc, read_u8);
    });
  };
}

}  // namespace dobrix
