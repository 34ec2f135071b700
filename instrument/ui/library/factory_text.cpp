/*
 * Writes a Sound as compact text, changing the version at its head from 3 to 2; init_text reads
 * that text back and indents it.
 */
#include "instrument/ui/library/factory_text.h"

#include <optional>

#include "instrument/core/json_pretty.h"
#include "instrument/core/json_read.h"

namespace dobrix::presets {

namespace {

constexpr std::string_view kCurrent = "{\"version\":3,";
constexpr std::string_view kBuiltIn = "{\"version\":2,";

}  // namespace

std::string factory_text(const Sound& sound) {
  std::string text = Sound::to_json(sound);
  // Text that opens in any other way is returned unchanged.
  if (text.starts_with(kCurrent)) text.replace(0, kCurrent.size(), kBuiltIn);
  return text;
}

std::string init_text(const Sound& sound) {
  std::optional<JsonValue> doc = read_json(factory_text(sound));
  // Text that cannot be read back gives an empty string.
  if (!doc) return {};
  return pretty_json(*doc, 4).value_or(std::string{});
}

}  // namespace dobrix::presets
