#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "framework/core/preset_error.h"
#include "framework/core/preset_meta.h"
#include "framework/core/preset_ref.h"
#include "framework/core/state_envelope.h"

namespace varne {

// A user preset written to its file. `unflushed`: why the flush of its folder failed after the
// file took its place; the preset is saved all the same.
struct SavedPreset {
  PresetRef ref;
  std::error_code unflushed;
};

// One plug-in's preset files on disk: a writable user folder with a read-only "packs" subfolder,
// and an optional read-only factory folder. Holds only its configuration; every operation reads
// the disk afresh. Main thread only; nothing is locked.
class PresetStore {
 public:
  // The user folder from user_preset_root (none without a home folder); no factory folder.
  PresetStore(std::string vendor, std::string plugin, std::uint64_t id_hash,
              std::optional<std::string_view> user_dir_override = std::nullopt);

  // Every preset of this plug-in: factory, then user, then packs; within each by category (none
  // first) and name. A preset whose uuid was listed already is dropped. User and pack files
  // without a uuid get one written into them.
  std::vector<PresetRef> enumerate() const;

  // By preset URI (its vendor and plug-in must be this store's), else by uuid, then by name.
  std::optional<PresetRef> find(std::string_view key) const;

  // The state of the preset `find` gives for the key.
  std::variant<DeserializedState, PresetError> load(std::string_view key) const;

  // Writes a user preset with an empty persist blob. The user preset of the same name and
  // category is replaced in place, keeping its uuid; a new preset goes to a folder named after
  // its category and never overwrites another file.
  std::variant<SavedPreset, PresetError> save(
      PresetMeta meta, std::span<const std::pair<std::uint32_t, double>> values,
      std::span<const std::uint8_t> custom) const;

  std::string vendor;
  std::string plugin;
  std::optional<std::filesystem::path> user_root;
  std::optional<std::filesystem::path> factory_root;  // set by the host
  std::uint64_t id_hash;
};

}  // namespace varne
