#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varne {

// Where a listed preset comes from; the listing's order follows these values.
enum class PresetKind : std::uint8_t { Factory = 0, User = 1, Pack = 2 };

// One preset of the library, as listed.
struct PresetRef {
  std::string uuid;  // empty only when minting one failed
  std::string uri;   // preset_uri of the store's vendor, plug-in and the uuid
  std::string name;
  std::vector<std::string> tags;
  std::filesystem::path path;
  std::optional<std::string> category;
  std::optional<std::string> author;
  std::optional<std::string> comment;
  bool is_default = false;
  PresetKind kind = PresetKind::User;

  bool operator==(const PresetRef&) const = default;
};

}  // namespace varne
