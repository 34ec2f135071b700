// Sound and macro names in kit and sound documents.

#include <algorithm>

#include "instrument/core/record_json.h"

namespace dobrix {

void serialize(JsonWriter& w, const Name& v) {
  // A name that is not valid UTF-8 (possible only from the legacy byte form) is written empty,
  // not with replacement characters: it reads as empty everywhere else too.
  w.string(v.as_str());
}

bool deserialize(JsonNode v, Name& out) {
  if (v.type() == JsonType::String) {
    out = Name::capped(v.text(), Name::kMaxChars);
    return true;
  }
  // The legacy byte form: the stored buffer and length, taken as they are. Old files may hold
  // more than ten characters there, or bytes that are not UTF-8, and the name keeps them.
  Name name;
  uint8_t len = 0;
  bool ok = read_object_record(v, {required("buf",
                                            [&name](JsonNode buf) {
                                              if (buf.type() != JsonType::Array) return false;
                                              std::size_t i = 0;
                                              for (JsonNode item : buf.items()) {
                                                uint8_t byte = 0;
                                                if (!read_u8(item, byte)) return false;
                                                if (i < Name::kCapacity) name.bytes[i] = byte;
                                                ++i;
                                              }
                                              return true;
                                            }),
                                   required("len", into(len))});
  if (!ok) return false;
  name.length = std::min<uint8_t>(len, uint8_t(Name::kCapacity));
  out = name;
  return true;
}

}  // namespace dobrix
