#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/font_id.h"

namespace varne {

// How one font is placed relative to the others.
struct FontTweak {
  float scale = 1.0f;            // of the family's size
  float y_offset_factor = 0.0f;  // vertical offset as a fraction of the size; negative moves up
  // A further vertical offset in points, the same at every size; positive moves down. Baked as
  // this many points times the pixels per point.
  float y_offset = 0.0f;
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

// The fonts of a toolkit context: named entries, and families that list entry names in fallback
// order (a glyph comes from the first entry that has it): the two standard families and any
// named ones. Plain data.
struct FontSet {
  static constexpr float kDefaultSize = kDefaultFontSize;  // points

  std::vector<FontEntry> entries;
  std::vector<std::string> proportional;
  std::vector<std::string> monospace;
  std::map<std::string, std::vector<std::string>, std::less<>> named;
  float size = kDefaultSize;

  const FontEntry* find(std::string_view name) const;
  // The family's list of entry names; none for a named family the set lacks.
  const std::vector<std::string>* family(const FontFamily& family) const;
  bool operator==(const FontSet&) const = default;
};

}  // namespace varne
