#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varne {

// How one font is placed relative to the others.
struct FontTweak {
  float scale = 1.0f;            // of the family's size
  float y_offset_factor = 0.0f;  // vertical offset as a fraction of the size; negative moves up
  bool operator==(const FontTweak&) const = default;
};

// Named font data; the bytes are static (embedded), never copied or freed.
struct FontEntry {
  std::string name;
  std::string_view bytes;
  FontTweak tweak;
  bool operator==(const FontEntry& other) const {
    return name == other.name && bytes.data() == other.bytes.data() &&
           bytes.size() == other.bytes.size() && tweak == other.tweak;
  }
};

// The fonts of a toolkit context: named entries, and two families that list entry names in
// fallback order (a glyph comes from the first entry that has it). Plain data.
struct FontSet {
  static constexpr float kDefaultSize = 14.0f;  // points

  std::vector<FontEntry> entries;
  std::vector<std::string> proportional;
  std::vector<std::string> monospace;
  float size = kDefaultSize;

  const FontEntry* find(std::string_view name) const;
  bool operator==(const FontSet&) const = default;
};

}  // namespace varne
