#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/preset_meta.h"

namespace varne {

// A preset file (".varnepreset"): one state envelope with a metadata text, little-endian without
// padding: "VNPS", u32 version 1, u32 M, M bytes of UTF-8 "key=value\n" lines, u64 S, S bytes of
// state. Bytes after the state are ignored.

// The file bytes. Values lose their CR and LF characters and tags their commas; empty values,
// and an empty tag list, are left out.
std::vector<std::uint8_t> write_preset_file(const PresetMeta& meta,
                                            std::span<const std::uint8_t> state);

// A preset file's metadata and a view of its state bytes inside the file.
struct PresetSections {
  PresetMeta meta;
  std::span<const std::uint8_t> state;
};

// None unless the bytes are a whole preset file with valid UTF-8 metadata.
std::optional<PresetSections> parse_sections(std::span<const std::uint8_t> bytes);

// A preset file's metadata and its state, copied out.
struct PresetFile {
  PresetMeta meta;
  std::vector<std::uint8_t> state;
};

std::optional<PresetFile> parse_preset_file(std::span<const std::uint8_t> bytes);

}  // namespace varne
