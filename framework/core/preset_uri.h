#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varne {

// "varne-preset://{vendor}/{plugin}/{uuid}" with the vendor and plug-in names through
// safe_filename and the uuid as it stands.
std::string preset_uri(std::string_view vendor, std::string_view plugin, std::string_view uuid);

struct PresetUri {
  std::string vendor;
  std::string plugin;
  std::string uuid;  // everything after the second "/", slashes included
  bool operator==(const PresetUri&) const = default;
};

// None unless the text is a preset URI with non-empty vendor, plug-in and uuid.
std::optional<PresetUri> parse_preset_uri(std::string_view text);

}  // namespace varne
