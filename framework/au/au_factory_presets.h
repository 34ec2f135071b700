#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/preset_ref.h"

namespace varne::au {

// One factory preset as the host lists it.
struct FactoryPresetEntry {
  std::string name;  // "{category}/{name}", or the name without a category
  std::filesystem::path path;
};

// The factory preset folder beside the library file that holds this code: the first existing
// folder of parent(D)/Resources/Presets (when D has a parent), D/Resources/Presets and
// D/Presets, D being the library's folder; none when there is none.
std::optional<std::filesystem::path> component_presets_root();

// The listing order and names of factory presets: default presets first, the library's order
// otherwise; a preset whose display name holds a NUL byte is left out.
std::vector<FactoryPresetEntry> factory_preset_entries(std::vector<PresetRef> refs);

// The process-wide list, built on the first call (concurrent first callers wait for it) from the
// factory scope under `component_presets_root`, and kept until the process ends.
const std::vector<FactoryPresetEntry>& factory_presets(std::string_view vendor,
                                                       std::string_view plugin,
                                                       std::uint64_t id_hash);

}  // namespace varne::au
