/*
 * Builds the menu bar's model and carries out what is chosen in it. `install` makes the menus over
 * one shared MenuState, which the opening hook and the model's `perform` both capture. Opening a
 * hooked menu refreshes its items from the controllers, the device cache or the preset list;
 * choosing an item sends its tag or title back to a controller. The functions that fill a menu and
 * the cases of `perform` therefore have to agree on what each tag and title means.
 */
#include "framework/standalone/menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "framework/standalone/exit_process.h"
#include "framework/standalone/midi_channel.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::menu {
namespace {

void say(const std::string& line) {
  if (cli::is_verbose()) std::fprintf(stderr, "%s\n", line.c_str());
}

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

std::shared_ptr<Menu> make_menu(std::string title) {
  auto menu = std::make_shared<Menu>();
  menu->title = std::move(title);
  return menu;
}

// An item that only carries a submenu.
MenuItem& add_submenu_item(Menu& parent, const std::shared_ptr<Menu>& submenu) {
  MenuItem item;
  item.title = submenu->title;
  item.submenu = submenu;
  return parent.add(std::move(item));
}

// An item with a key shown beside it; an accelerator also answers Ctrl+key in the window.
std::shared_ptr<MenuItem> add_keyed_item(Menu& menu, std::string title, char key, Action action,
                                         bool accelerator = false) {
  MenuItem item;
  item.title = std::move(title);
  item.key = key;
  item.accelerator = accelerator;
  item.action = action;
  menu.add(std::move(item));
  // Hands back the shared item rather than a reference, so that the menu state can hold it and
  // change its check mark, title or enabled flag later.
  return menu.items.back();
}

// Adds one choice of a group: the tag says which choice it is, and the item starts checked if that
// is the current one. The MIDI input menus pass 0 as the current tag and overwrite the mark right
// after, because a device of port 0 also has tag 0.
void add_tagged_item(Menu& menu, Action action, std::string title, std::int64_t tag,
                     std::int64_t current_tag) {
  MenuItem item;
  item.title = std::move(title);
  item.action = action;
  item.tag = tag;
  item.checked = tag == current_tag;
  menu.add(std::move(item));
}

// The application keeps nothing that needs saving at exit; ending at once, with only the JACK
// clients closed, keeps static destructors from running under the audio and MIDI threads.
[[noreturn]] void quit_now() { exit_process(0); }

// Undoes the tag scheme of `refresh_midi_menu` and sends the result as one command. The "All"
// range has to be tested first, since its tags are negative like those of "None". Tag -1003 means
// everything on port 3, tag -4 nothing on port 3, and tag 3 the device named by the title on port
// 3.
void select_midi_input(MenuState& state, const MenuItem& sender) {
  std::int64_t t = sender.tag;
  midi::MidiCmd command;
  if (t <= kMidiAllTag) {
    // The port has to fit in 8 bits: tags from -1000 down to -1255 give ports 0 to 255, and
    // anything lower falls back to port 0. The other two branches bound their ranges the same way.
    command.port = t < kMidiAllTag - 255 ? 0 : static_cast<std::uint8_t>(kMidiAllTag - t);
    say("midi input (port " + std::to_string(command.port) + "): all");
    command.target = midi::DeviceTarget::all();
  } else if (t < 0) {
    command.port = t < -256 ? 0 : static_cast<std::uint8_t>(-1 - t);
    say("midi input (port " + std::to_string(command.port) + "): none");
    command.target = midi::DeviceTarget::none();
  } else {
    command.port = t >= 256 ? 0 : static_cast<std::uint8_t>(t);
    // The devices of one port share a tag, so the title tells them apart. An item without a title
    // sends nothing.
    std::optional<std::string> name = item_title(&sender);
    if (!name) return;
    say("midi input (port " + std::to_string(command.port) + "): " + *name);
    command.target = *name == "*" ? midi::DeviceTarget::all() : midi::DeviceTarget::named(*name);
  }
  state.midi_controller.send(std::move(command));
}

// Rebuilds the submenu of one port from the sources present now. The port's current name decides
// the mark: "*" checks "All", no name checks "None", and another name checks the device with that
// title. If that device is not listed, no item is checked.
void refresh_midi_menu(MenuState& state, Menu& menu, std::size_t port) {
  std::vector<std::string> names = midi::enumerate_midi_devices(*state.midi_layer);
  std::optional<std::string> current =
      state.midi_controller.current_name_on(static_cast<std::uint8_t>(port));
  // Signed, because the tags below are negative: port 2 gets -1002 for "All", -3 for "None" and 2
  // for each device.
  auto p = static_cast<std::int64_t>(port);
  menu.clear();
  add_tagged_item(menu, Action::SelectMidiInput, "All", kMidiAllTag - p, 0);
  menu.items.back()->checked = current == "*";
  add_tagged_item(menu, Action::SelectMidiInput, "None", -1 - p, 0);
  menu.items.back()->checked = !current;
  if (names.empty()) return;
  menu.add_separator();
  for (const std::string& name : names) {
    add_tagged_item(menu, Action::SelectMidiInput, name, p, 0);
    menu.items.back()->checked = current == name;
  }
}

}  // namespace

// The tags are route words, which `perform` hands to `ChannelRoute::from_word`: 0 is direct, 4k +
// 1 a stereo pair and 2n a mono channel. Pairs are odd and mono channels even from 2 up, so no two
// items share a tag. With 4 channels the pairs get 1 and 5, the mono items 2, 4, 6 and 8.
void populate_channel_menu(Menu& menu, std::uint32_t channels, std::uint32_t current_route,
                           Action action) {
  menu.clear();
  std::int64_t current = current_route;
  add_tagged_item(menu, action, "All channels (direct)", 0, current);
  menu.add_separator();
  // The first pair is offered even for a single channel. Pairs don't overlap and an odd last
  // channel gets none: 5 channels give 1 & 2 and 3 & 4. The 64-bit counter keeps 2k + 2 from
  // wrapping near the top of the 32-bit channel count.
  for (std::uint64_t k = 0; k == 0 || 2 * k + 2 <= channels; ++k) {
    add_tagged_item(menu, action,
                    "Channels " + std::to_string(2 * k + 1) + " & " + std::to_string(2 * k + 2),
                    static_cast<std::int64_t>(4 * k + 1), current);
  }
  menu.add_separator();
  for (std::uint64_t n = 1; n <= channels; ++n) {
    add_tagged_item(menu, action, "Channel " + std::to_string(n) + " (mono)",
                    static_cast<std::int64_t>(2 * n), current);
  }
}

void populate_midi_channel_menu(Menu& menu, const midi::MidiController& midi) {
  menu.clear();
  std::uint8_t filter = midi.channel_cell().load(std::memory_order_relaxed);
  // The cell holds a channel counted from 0; a value of 16 or more is shown as Omni. Titles count
  // from 1, so "Channel 10" has tag 9.
  std::int64_t current = filter < 16 ? filter : kOmniTag;
  add_tagged_item(menu, Action::SelectMidiChannel, "Omni (all channels)", kOmniTag, current);
  menu.add_separator();
  for (int n = 1; n <= 16; ++n) {
    add_tagged_item(menu, Action::SelectMidiChannel, "Channel " + std::to_string(n), n - 1,
                    current);
  }
}

// The title doubles as the device name that `perform` passes to the controller, so it has to stay
// the exact name. Without a current device no item is checked; without names a single disabled
// line fills the menu.
void populate_device_menu(Menu& menu, const std::vector<std::string>& names,
                          const std::optional<std::string>& current, Action action) {
  menu.clear();
  if (names.empty()) {
    MenuItem item;
    item.title = "(no devices)";
    item.enabled = false;
    menu.add(std::move(item));
    return;
  }
  for (const std::string& name : names) {
    MenuItem item;
    item.title = name;
    item.action = action;
    item.checked = current == name;
    menu.add(std::move(item));
  }
}

// Appends without clearing, unlike the other fill functions, so a menu that is filled again has to
// be cleared first, as `menu_will_open` does. The title is the label by which `perform` loads the
// preset.
void populate_preset_load_menu(Menu& menu, const std::vector<presets::PresetMenuEntry>& entries) {
  if (entries.empty()) {
    MenuItem item;
    item.title = "(no presets)";
    item.enabled = false;
    menu.add(std::move(item));
    return;
  }
  for (const presets::PresetMenuEntry& entry : entries) {
    MenuItem item;
    item.title = entry.label;
    item.action = Action::LoadPreset;
    menu.add(std::move(item));
  }
}

void update_channel_checkmarks(Menu* menu, std::int64_t tag) {
  if (menu == nullptr) return;
  for (const auto& item : menu->items) {
    // Assigning the comparison also unchecks the item chosen before, which keeps the group to one
    // choice as long as its tags differ. Separators are passed over whatever their tag.
    if (!item->separator) item->checked = item->tag == tag;
  }
}

// Tells the menus apart by address, so one hook serves them all. A submenu that was not made is a
// null pointer and matches no menu.
void menu_will_open(MenuState& state, Menu& menu) {
  if (&menu == state.input_device_menu.get()) {
    populate_device_menu(menu, state.device_cache.inputs(), state.input_controller->current_name(),
                         Action::SelectInputDevice);
    // Asked for after the menu is filled: the menu opens at once with the names cached so far, and
    // what the refresh finds is too late for this list.
    state.device_cache.refresh_async();
    return;
  }
  if (&menu == state.output_device_menu.get()) {
    populate_device_menu(menu, state.device_cache.outputs(),
                         state.output_controller->current_name(), Action::SelectOutputDevice);
    state.device_cache.refresh_async();
    return;
  }
  for (std::size_t i = 0; i < state.midi_menus.size(); ++i) {
    if (&menu == state.midi_menus[i].get()) {
      refresh_midi_menu(state, menu, i);
      return;
    }
  }
  if (&menu == state.presets_menu.get()) {
    // "Load" has no hook of its own, so it is refilled when its parent opens. Without a preset
    // controller it gets an empty list and shows the disabled line.
    if (state.load_menu) {
      state.load_menu->clear();
      populate_preset_load_menu(*state.load_menu, state.preset_controller
                                                      ? state.preset_controller->list_entries()
                                                      : std::vector<presets::PresetMenuEntry>{});
    }
    // The controller words the title, and saving is offered only while it reports an editable
    // preset. Without a controller the item keeps its title and is disabled.
    if (state.save_item && state.preset_controller) {
      state.save_item->title = state.preset_controller->save_menu_title();
      state.save_item->enabled = state.preset_controller->current_editable().has_value();
    } else if (state.save_item) {
      state.save_item->enabled = false;
    }
    return;
  }
  // "Settings": the switches show the state the controllers report now.
  if (state.input_toggle) state.input_toggle->checked = state.input_controller->is_enabled();
  // The null checks matter for the microphone switch, which is not made when there is no input
  // side.
  if (state.output_toggle) state.output_toggle->checked = state.output_controller->is_enabled();
  if (state.keyboard_toggle) state.keyboard_toggle->checked = state.keyboard_flag->load();
}

// Carries out the action of a chosen item. `sender_menu` is the menu the item sits in, needed
// where a choice has to move the check mark among its neighbours.
void perform(MenuState& state, MenuItem& sender, Menu& sender_menu) {
  switch (sender.action) {
    case Action::Noop:
      return;
    case Action::Quit:
      // Does not return, so control cannot run on into the next case.
      quit_now();
    case Action::ToggleInput: {
      // Starts from the controller's state rather than the item's mark, which may be out of date.
      // The mark then shows what was requested, until the next opening of "Settings" sets it from
      // what the controller reports.
      bool on = !state.input_controller->is_enabled();
      state.input_controller->set_enabled(on);
      say(std::string("mic: ") + on_off(on) + " (request, via menu)");
      sender.checked = on;
      return;
    }
    case Action::ToggleOutput: {
      bool on = !state.output_controller->is_enabled();
      state.output_controller->set_enabled(on);
      say(std::string("output: ") + on_off(on) + " (request, via menu)");
      sender.checked = on;
      return;
    }
    case Action::ToggleKeyboard: {
      bool on = !state.keyboard_flag->load();
      state.keyboard_flag->store(on);
      say(std::string("computer keyboard: ") + on_off(on) + " (request, via menu)");
      sender.checked = on;
      return;
    }
    case Action::SelectInputDevice:
    case Action::SelectOutputDevice: {
      // The mark is left alone here: the device menus are rebuilt from the controller's current
      // name each time they open.
      std::optional<std::string> name = item_title(&sender);
      if (!name) return;
      if (sender.action == Action::SelectInputDevice) {
        say("input device: " + *name);
        state.input_controller->set_device(name);
      } else {
        say("output device: " + *name);
        state.output_controller->set_device(name);
      }
      return;
    }
    case Action::SelectInputChannels:
    case Action::SelectOutputChannels: {
      // A tag of 0 or less means direct; any other is taken as a route word, so "Channels 3 & 4"
      // arrives as 5.
      ChannelRoute route = sender.tag <= 0
                               ? ChannelRoute::direct()
                               : ChannelRoute::from_word(static_cast<std::uint32_t>(sender.tag));
      if (sender.action == Action::SelectInputChannels) {
        say("input channels: " + route.debug_text());
        state.input_controller->set_channel_route(route);
      } else {
        say("output channels: " + route.debug_text());
        state.output_controller->set_channel_route(route);
      }
      // The channel menus are filled once in `install` and have no opening hook, so the mark has
      // to be moved here. The same goes for the bus layout and MIDI channel menus.
      update_channel_checkmarks(&sender_menu, sender.tag);
      return;
    }
    case Action::SelectBusLayout: {
      // The tag is an index into the layouts given to `install`. Clamping comes before the cast,
      // since a negative tag would turn into a huge unsigned index.
      auto index = static_cast<std::size_t>(std::max<std::int64_t>(sender.tag, 0));
      say("bus layout: index " + std::to_string(index));
      state.output_controller->set_bus_layout(index);
      update_channel_checkmarks(&sender_menu, sender.tag);
      return;
    }
    case Action::SelectMidiInput:
      select_midi_input(state, sender);
      return;
    case Action::SelectMidiChannel: {
      // Tags 0 to 15 name one channel; anything else, such as `kOmniTag`, means Omni, which the
      // controller is given as an empty optional.
      bool one = sender.tag >= 0 && sender.tag <= 15;
      auto channel = one ? midi::MidiChannel::Channel(static_cast<std::uint8_t>(sender.tag))
                         : midi::MidiChannel::Omni();
      say("midi channel: " + channel.debug_text());
      state.midi_controller.set_channel(one ? std::optional<std::uint8_t>(channel.channel)
                                            : std::nullopt);
      update_channel_checkmarks(&sender_menu, sender.tag);
      return;
    }
    case Action::LoadPreset: {
      std::optional<std::string> label = item_title(&sender);
      if (label && state.preset_controller) state.preset_controller->load_by_label(*label);
      return;
    }
    case Action::NextPreset:
      if (state.preset_controller) state.preset_controller->step(+1);
      return;
    case Action::PrevPreset:
      if (state.preset_controller) state.preset_controller->step(-1);
      return;
    case Action::SavePreset:
      if (state.preset_controller) state.preset_controller->save();
      return;
    case Action::SaveAsPreset:
      if (state.preset_controller) state.preset_controller->save_as();
      return;
  }
}

// Makes the state first, then the menus that point into it, then the hooks, and last the model.
// The device and MIDI input submenus stay empty until their first opening fills them.
std::shared_ptr<MenuModel> install(InstallArgs args) {
  // The menus and their state are never freed: the list keeps them reachable for the process.
  static auto* kept = new std::vector<std::shared_ptr<MenuState>>;

  auto app_menu = make_menu(args.plugin_name);
  add_keyed_item(*app_menu, "Quit " + args.plugin_name, 'q', Action::Quit, true);
  auto settings = make_menu("Settings");

  // Initialized by position, so the values have to follow the field order of MenuState. The eight
  // null pointers stand for items and menus set further down; those of the input side stay null
  // without inputs. `value()` throws if no MIDI controller was handed in.
  auto state = std::make_shared<MenuState>(MenuState{args.input,
                                                     args.output,
                                                     args.midi.value(),
                                                     {},
                                                     args.presets,
                                                     args.keyboard,
                                                     DeviceCache(args.audio_host),
                                                     args.midi_layer,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr,
                                                     nullptr});
  kept->push_back(state);
  MenuState& s = *state;
  // The hook shares ownership of the state, and the state owns menus that store the hook. That
  // cycle keeps them alive together, which suits a state meant to last as long as the process.
  auto hook = [state](Menu& menu) { menu_will_open(*state, menu); };

  if (args.has_inputs) {
    s.input_toggle = add_keyed_item(*settings, "Mic Input", 'i', Action::ToggleInput);
  }
  s.output_toggle = add_keyed_item(*settings, "Audio Output", 'o', Action::ToggleOutput);
  s.keyboard_toggle = add_keyed_item(*settings, "Computer Keyboard", 'k', Action::ToggleKeyboard);
  settings->add_separator();
  if (args.has_inputs) {
    s.input_device_menu = make_menu("Input Device");
    add_submenu_item(*settings, s.input_device_menu);
  }
  s.output_device_menu = make_menu("Output Device");
  add_submenu_item(*settings, s.output_device_menu);

  // With a single channel there is nothing to route. Both submenus are sized by the same count,
  // that of the output stream.
  if (args.channels > 1) {
    settings->add_separator();
    if (args.has_inputs) {
      auto menu = make_menu("Input Channels");
      populate_channel_menu(*menu, args.channels, s.input_controller->route_word(),
                            Action::SelectInputChannels);
      add_submenu_item(*settings, menu);
    }
    auto menu = make_menu("Output Channels");
    populate_channel_menu(*menu, args.channels, s.output_controller->route_word(),
                          Action::SelectOutputChannels);
    add_submenu_item(*settings, menu);
  }
  // A choice needs at least two layouts. The position in the list becomes the tag, which `perform`
  // passes on as the layout index.
  if (args.bus_layouts.size() >= 2) {
    settings->add_separator();
    auto menu = make_menu("Bus Layout");
    auto current = static_cast<std::int64_t>(s.output_controller->layout_index());
    for (std::size_t i = 0; i < args.bus_layouts.size(); ++i) {
      const auto& [in, out] = args.bus_layouts[i];
      add_tagged_item(*menu, Action::SelectBusLayout,
                      std::to_string(in) + " in / " + std::to_string(out) + " out",
                      static_cast<std::int64_t>(i), current);
    }
    add_submenu_item(*settings, menu);
  }
  settings->add_separator();

  // A controller without ports still gets one submenu, titled "MIDI Input"; 20 ports get 16
  // submenus and a message.
  std::size_t ports = std::max<std::size_t>(s.midi_controller.ports(), 1);
  std::size_t shown = std::min(ports, kMaxMidiMenus);
  if (ports > kMaxMidiMenus) {
    say("MIDI menu shows the first " + std::to_string(shown) + " of " + std::to_string(ports) +
        " input ports; route the rest with --midi-input");
  }
  for (std::size_t i = 0; i < shown; ++i) {
    auto menu = make_menu(shown == 1 ? std::string("MIDI Input")
                                     : "MIDI Input - Port " + std::to_string(i + 1));
    // The position in this list is the port number `menu_will_open` uses, so the submenus have to
    // be added in port order. Titles count from 1: "Port 3" is entry 2.
    s.midi_menus.push_back(menu);
    add_submenu_item(*settings, menu);
  }
  auto midi_channel = make_menu("MIDI Channel");
  populate_midi_channel_menu(*midi_channel, s.midi_controller);
  add_submenu_item(*settings, midi_channel);

  // Set once the menus exist. The input device menu needs a check, as it is missing without an
  // input side.
  settings->on_open = hook;
  if (s.input_device_menu) s.input_device_menu->on_open = hook;
  s.output_device_menu->on_open = hook;
  for (const auto& menu : s.midi_menus) menu->on_open = hook;

  s.presets_menu = make_menu("Presets");
  s.presets_menu->on_open = hook;
  s.load_menu = make_menu("Load");
  populate_preset_load_menu(*s.load_menu, s.preset_controller
                                              ? s.preset_controller->list_entries()
                                              : std::vector<presets::PresetMenuEntry>{});
  add_submenu_item(*s.presets_menu, s.load_menu);
  s.presets_menu->add_separator();
  add_keyed_item(*s.presets_menu, "Previous Preset", '[', Action::PrevPreset, true);
  add_keyed_item(*s.presets_menu, "Next Preset", ']', Action::NextPreset, true);
  s.presets_menu->add_separator();
  s.save_item = add_keyed_item(*s.presets_menu, "Save Preset", 0, Action::SavePreset);
  add_keyed_item(*s.presets_menu, "Save Preset As...", 0, Action::SaveAsPreset);

  auto model = std::make_shared<MenuModel>();
  // Sets the order of the bar. Each entry shares its menu with the state, so a refill by the hook
  // shows up in the model too.
  for (const auto& menu : {app_menu, settings, s.presets_menu}) {
    MenuItem item;
    item.title = menu->title;
    item.submenu = menu;
    model->bar.push_back(std::make_shared<MenuItem>(std::move(item)));
  }
  // Holds the state as well, so the model can be used without keeping anything else from this
  // call.
  model->perform = [state](MenuItem& item, Menu& menu) { perform(*state, item, menu); };
  return model;
}

}  // namespace dobrix::varne_standalone::menu
