#include "framework/ui/font_set.h"

namespace varne {

const FontEntry* FontSet::find(std::string_view name) const {
  for (const FontEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace varne
