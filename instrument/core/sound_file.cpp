// Sound files: one sound object with the format version.

#include <string>
#include <variant>

#include "instrument/core/json_read.h"
#include "instrument/core/record_json.h"

namespace dobrix {

namespace {

// The "version" value: tried as a text, then as an unsigned 32-bit number.
using SoundFileVersion = std::variant<std::string, uint32_t>;

bool read_version(JsonNode v, SoundFileVersion& out) {
  std::string text;
  if (read_string(v, text)) {
    out = std::move(text);
    return true;
  }
  uint32_t number = 0;
  if (read_u32(v, number)) {
    out = number;
    return true;
  }
  return false;
}

// Every accepted version is read by the same rules; older files differ only in what the sound
// readers and the clamp already handle.
bool accepted(const SoundFileVersion& version) {
  if (const std::string* text = std::get_if<std::string>(&version)) return *text == "v1";
  uint32_t number = std::get<uint32_t>(version);
  return number >= 1 && number <= 3;
}

}  // namespace

std::string Sound::to_json(const Sound& sound) {
  // The copy shares the samples; only its routes change.
  Sound copy = sound;
  for (ModSlot& slot : copy.mods) {
    if (slot.source.kind == ModSourceKind::Global) slot = ModSlot{};
  }
  std::string out;
  out.reserve(8192);
  JsonWriter w(out);
  w.begin_object();
  w.key("version");
  w.integer(3);
  w.key("sound");
  copy.serialize(w);
  w.end_object();
  return out;
}

std::optional<Sound> Sound::from_json(std::string_view text) {
  std::optional<JsonDoc> doc = read_json_doc(text);
  if (!doc) return std::nullopt;
  // The version is probed first, and the body read only when it is accepted. Both are records
  // of one field, so a top-level array can hold a version or a sound but never both.
  SoundFileVersion version;
  if (!read_record(
          doc->root(),
          {required("version", [&version](JsonNode v) { return read_version(v, version); })}) ||
      !accepted(version)) {
    return std::nullopt;
  }
  Sound sound;
  if (!read_record(doc->root(), {required("sound", [&sound](JsonNode v) {
                     return Sound::deserialize(v, sound);
                   })})) {
    return std::nullopt;
  }
  sound.clamp();
  return sound;
}

}  // namespace dobrix
