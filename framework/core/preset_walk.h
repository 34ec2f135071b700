#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/core/preset_ref.h"
#include "framework/core/state_envelope.h"

namespace varne {

// Whom the listed presets must belong to, and what they count as.
struct WalkContext {
  PresetKind kind;
  std::string_view vendor;
  std::string_view plugin;
  std::uint64_t id_hash;
};

// Appends the presets of `folder` and its subfolders, entries in file-name byte order. Folders
// deeper than 6 levels below the start (depth 7) are not read. Only regular "*.varnepreset"
// files of this plug-in are taken; unreadable folders and files, and any other kind of entry,
// are skipped without a word.
void walk(const std::filesystem::path& root, const std::filesystem::path& folder,
          const WalkContext& context, std::vector<PresetRef>& out, int depth);

// The listing entry of one preset file; none when the file cannot be read, is no preset file or
// holds a state that is malformed or of another plug-in. Without a category in the metadata the
// file's folder names it, unless that folder is `root`.
std::optional<PresetRef> read_preset_ref(const std::filesystem::path& root,
                                         const std::filesystem::path& file, PresetKind kind,
                                         std::string_view vendor, std::string_view plugin,
                                         std::uint64_t id_hash);

// The state of a preset file of this plug-in, or none.
std::optional<DeserializedState> load_preset_file(const std::filesystem::path& file,
                                                  std::uint64_t id_hash);

namespace presets {

// The presets below one scope's root folder, as `walk` finds them (in its order); sorting is the
// caller's.
std::vector<PresetRef> enumerate_scope(const std::filesystem::path& root, PresetKind kind,
                                       std::string_view vendor, std::string_view plugin,
                                       std::uint64_t id_hash);

}  // namespace presets

}  // namespace varne
