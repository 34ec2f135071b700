/*
 * Maps a plug-in category to its fixed lower-case text.
 */
#include "framework/core/plugin_info.h"

namespace varne {

std::string_view category_text(PluginCategory category) {
  switch (category) {
    case PluginCategory::Effect:
      return "effect";
    case PluginCategory::Instrument:
      return "instrument";
    case PluginCategory::MidiEffect:
      return "midi effect";
    case PluginCategory::Analyzer:
      return "analyzer";
    case PluginCategory::Tool:
      return "tool";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "effect";
}

}  // namespace varne
