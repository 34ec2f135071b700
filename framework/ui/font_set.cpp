/*
 * Resolves names to parts of a font set, handing out pointers into the set that last only while it
 * stays unchanged.
 */
#include "framework/ui/font_set.h"

namespace varne {

const FontEntry* FontSet::find(std::string_view name) const {
  // With duplicate names the first entry wins.
  for (const FontEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

const std::vector<std::string>* FontSet::family(const FontFamily& family) const {
  switch (family.kind) {
    case FontFamily::Kind::Proportional:
      return &proportional;
    case FontFamily::Kind::Monospace:
      return &monospace;
    case FontFamily::Kind::Named:
      break;
  }
  auto it = named.find(family.name);
  return it == named.end() ? nullptr : &it->second;
}

}  // namespace varne
