/*
 * Turns an oscillator's sample value into a shared Sample or null. de_sample sorts the value by
 * its JSON type into a SampleJson, and sample_from_json builds the object from whichever form that
 * holds. The path form yields a rate of 0 and no frames, the state in which
 * Sound::load_sample_files picks a sample up to read its file.
 */
#include "instrument/core/sample_json.h"

#include <cmath>

#include "instrument/core/json_map.h"
#include "instrument/core/path_file_name.h"

namespace dobrix {

namespace {

bool read_frames(JsonNode v, std::vector<float>& out) {
  if (v.type() != JsonType::Array) return false;
  out.resize(v.size());
  std::size_t i = 0;
  for (JsonNode item : v.items()) {
    if (!read_f32(item, out[i])) return false;
    // 1e400 reads as infinity, and voices must never play one.
    if (!std::isfinite(out[i])) out[i] = 0.0f;
    ++i;
  }
  return true;
}

}  // namespace

std::string derived_sample_name(std::string_view path) {
  std::optional<std::string_view> name = path_file_name(path);
  return std::string(name && !name->empty() ? *name : "wave");
}

bool de_sample(JsonNode v, std::shared_ptr<const Sample>& out) {
  SampleJson json;
  if (v.is_null()) {
    out = nullptr;
    return true;
  }
  if (v.type() == JsonType::String) {
    json.form = std::string(v.text());
  } else {
    SampleJson::Legacy legacy;
    bool ok = read_object_record(
        v, {defaulted("name", into(legacy.name)), defaulted("path", into(legacy.path)),
            defaulted("rate", into(legacy.rate)),
            defaulted("frames", [&](JsonNode f) { return read_frames(f, legacy.frames); })});
    // The output is assigned only on success, so a malformed value leaves the caller's sample as
    // it was.
    if (!ok) return false;
    json.form = std::move(legacy);
  }
  out = sample_from_json(std::move(json));
  return true;
}

std::shared_ptr<const Sample> sample_from_json(SampleJson json) {
  if (std::string* path = std::get_if<std::string>(&json.form)) {
    if (path->empty()) return nullptr;
    // Derived before the path is moved into the new sample, since a moved-from string no longer
    // holds a dependable value.
    std::string name = derived_sample_name(*path);
    return std::make_shared<const Sample>(std::move(name), std::move(*path), 0.0f,
                                          std::vector<float>{});
  }
  SampleJson::Legacy& legacy = std::get<SampleJson::Legacy>(json.form);
  // Frames alone are enough to make a sample: with neither path nor name given, it is called
  // "wave".
  if (legacy.path.empty() && legacy.frames.empty()) return nullptr;
  std::string name = legacy.name.empty() ? derived_sample_name(legacy.path) : legacy.name;
  return std::make_shared<const Sample>(std::move(name), std::move(legacy.path), legacy.rate,
                                        std::move(legacy.frames));
}

}  // namespace dobrix
