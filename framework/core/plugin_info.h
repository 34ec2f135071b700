#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varne {

enum class PluginCategory : std::uint8_t {
  Effect = 0,
  Instrument = 1,
  MidiEffect = 2,
  Analyzer = 3,
  Tool = 4,
};

// "effect", "instrument", "midi effect", "analyzer", "tool".
std::string_view category_text(PluginCategory category);

// A plug-in's identity. Constant: every text is static.
struct PluginInfo {
  std::string_view name;
  std::string_view vendor;
  std::string_view url;
  std::string_view version;
  std::string_view id;              // short id
  std::string_view bundle_id;       // its FNV-1a 64-bit hash marks state envelopes and presets
  std::string_view state_id;        // equal to bundle_id
  std::string_view category_label;  // a free text such as "Synth"; hosts read `category`
  PluginCategory category = PluginCategory::Effect;
  std::uint32_t au_type = 0;
  std::uint32_t au_subtype = 0;
  std::uint32_t au_manufacturer = 0;
  std::uint32_t split_granularity = 1;  // shortest chunk in frames when a block is split
  std::uint8_t midi_inputs = 0;
  std::uint8_t midi_outputs = 0;
  std::optional<std::string_view> preset_user_dir;  // overrides the user preset root
  bool start_output_off = false;  // standalone: output off unless an option turns it on
  std::vector<std::string_view> legacy_state_keys;
  bool au_descriptor_flag = true;  // copied into the Audio Unit component descriptor
};

}  // namespace varne
