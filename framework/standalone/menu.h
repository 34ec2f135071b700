#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/standalone/audio_controls.h"
#include "framework/standalone/audio_layer.h"
#include "framework/standalone/device_cache.h"
#include "framework/standalone/menu_model.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/midi_layer.h"
#include "framework/standalone/presets.h"

namespace dobrix::varne_standalone::menu {

// Tags of the MIDI input items of port p: "All" −1000 − p, "None" −1 − p, a device p.
inline constexpr std::int64_t kMidiAllTag = -1000;
// Tag of "Omni (all channels)".
inline constexpr std::int64_t kOmniTag = 255;
// At most this many MIDI input submenus; further ports are routed with --midi-input.
inline constexpr std::size_t kMaxMidiMenus = 16;

// Everything the menus act on. Made by `install` and kept for the rest of the process. Main
// thread only; the controllers reach other threads through their own cells and channels.
struct MenuState {
  std::shared_ptr<InputControls> input_controller;
  std::shared_ptr<OutputControls> output_controller;
  midi::MidiController midi_controller;
  std::vector<std::shared_ptr<Menu>> midi_menus;  // entry i: MIDI input port i
  std::shared_ptr<presets::PresetController> preset_controller;
  std::shared_ptr<std::atomic<bool>> keyboard_flag;
  DeviceCache device_cache;
  std::shared_ptr<MidiLayer> midi_layer;   // where the MIDI submenus list sources
  std::shared_ptr<MenuItem> input_toggle;  // absent without an input side
  std::shared_ptr<MenuItem> output_toggle;
  std::shared_ptr<MenuItem> keyboard_toggle;
  std::shared_ptr<Menu> input_device_menu;  // absent without an input side
  std::shared_ptr<Menu> output_device_menu;
  std::shared_ptr<Menu> presets_menu;
  std::shared_ptr<Menu> load_menu;
  std::shared_ptr<MenuItem> save_item;
};

// What the window run hands to `install`.
struct InstallArgs {
  std::string plugin_name;
  bool has_inputs = false;
  std::uint16_t channels = 2;  // of the open output stream
  std::shared_ptr<InputControls> input;
  std::shared_ptr<OutputControls> output;
  std::optional<midi::MidiController> midi;            // required
  std::shared_ptr<presets::PresetController> presets;  // none: the preset items do nothing
  std::shared_ptr<std::atomic<bool>> keyboard;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> bus_layouts;  // (inputs, outputs)
  std::shared_ptr<AudioHost> audio_host;  // lists devices for the device menus
  std::shared_ptr<MidiLayer> midi_layer;
};

// Builds the application menu, "Settings" and "Presets" over a new menu state, which lives as
// long as the process.
std::shared_ptr<MenuModel> install(InstallArgs args);

// Refills a channel menu: "All channels (direct)", the stereo pairs, the mono channels; the item
// whose tag is the current route word is checked.
void populate_channel_menu(Menu& menu, std::uint32_t channels, std::uint32_t current_route,
                           Action action);
void populate_midi_channel_menu(Menu& menu, const midi::MidiController& midi);
void populate_device_menu(Menu& menu, const std::vector<std::string>& names,
                          const std::optional<std::string>& current, Action action);
void populate_preset_load_menu(Menu& menu, const std::vector<presets::PresetMenuEntry>& entries);
// Checks exactly the items whose tag is `tag`; nothing without a menu.
void update_channel_checkmarks(Menu* menu, std::int64_t tag);

// The opening hook and the item actions of the menus over `state`.
void menu_will_open(MenuState& state, Menu& menu);
void perform(MenuState& state, MenuItem& sender, Menu& sender_menu);

}  // namespace dobrix::varne_standalone::menu
