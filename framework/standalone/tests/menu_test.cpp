/*
 * Drives the standalone menu model over fakes and checks its titles, tags, check marks and key
 * hints, and what choosing an item does. make_menus wires the fakes, the channel cell and a
 * command channel into install, and the tests then read effects from those same shared objects as
 * well as from the model. open_menu brings lists that depend on changing state up to date, and
 * choose carries out an item's action. The device list test instead fills a bare menu without
 * installing anything.
 */
#include "framework/standalone/menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "framework/standalone/channel.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/tests/window_fakes.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::menu {
namespace {

using testing::FakeInput;
using testing::FakeOutput;

// The menus of a plug-in over fakes, with the command channel of its MIDI controller.
struct Menus {
  std::shared_ptr<MenuModel> model;
  std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
  std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
  // Empty until make_menus moves in the receiving end of the channel it opens, whose sending end
  // goes to the MIDI controller.
  std::optional<Channel<midi::MidiCmd>::Receiver> commands;
  // Shared with the controller, so a choice in the MIDI Channel menu can be read back here. It
  // starts at omni.
  std::shared_ptr<midi::ChannelCell> channel =
      std::make_shared<midi::ChannelCell>(midi::kOmniFilter);
  std::shared_ptr<FakeMidiLayer> midi_layer = std::make_shared<FakeMidiLayer>();

  // Dereferences the lookup without a check, so the model must be installed and must hold this
  // menu.
  Menu& settings() { return *find_menu(*model, "Settings"); }
  Menu& presets() { return *find_menu(*model, "Presets"); }
  // Null means either no item of that title or an item without a submenu. The pointer belongs to
  // the model, so the Menus must outlive it.
  Menu* submenu(std::string_view title) {
    MenuItem* item = find_item(settings(), title);
    return item != nullptr ? item->submenu.get() : nullptr;
  }
};

Menus make_menus(std::uint16_t channels, std::size_t ports = 1, bool has_inputs = false,
                 std::size_t layouts = 1) {
  Menus m;
  auto [sender, receiver] = Channel<midi::MidiCmd>::open();
  m.commands.emplace(std::move(receiver));
  // One empty entry per port: no port starts with a device, which is why "None" is the checked
  // MIDI input at first.
  auto current = std::make_shared<midi::CurrentDevices>(
      std::vector<std::optional<std::string>>(ports, std::nullopt));
  InstallArgs args;
  args.plugin_name = "Dobrix";
  args.has_inputs = has_inputs;
  args.channels = channels;
  args.input = m.input;
  args.output = m.output;
  args.midi = midi::MidiController(sender, current, m.channel, ports);
  args.keyboard = std::make_shared<std::atomic<bool>>(false);
  // The layouts are copies of one value, so two of them give two rows with the same title, "0 in /
  // 2 out".
  args.bus_layouts.assign(layouts, {0, 2});
  args.audio_host = std::make_shared<testing::FakeAudioLayer>();
  args.midi_layer = m.midi_layer;
  // The arguments are moved away here, but m holds its own shared pointers to the fakes, so tests
  // can still inspect and change them.
  m.model = install(std::move(args));
  return m;
}

// Separators become "-", so one comparison covers the grouping of a menu as well as the order of
// its items.
std::vector<std::string> titles(const Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item->separator ? "-" : item->title);
  return out;
}

std::vector<std::int64_t> tags(const Menu& menu) {
  std::vector<std::int64_t> out;
  for (const auto& item : menu.items) {
    if (!item->separator) out.push_back(item->tag);
  }
  return out;
}

TEST(StandaloneMenu, BarAndSettingsOfAnInstrumentWithoutInputs) {
  Menus m = make_menus(2);
  std::vector<std::string> bar;
  for (const auto& item : m.model->bar) bar.push_back(item->title);
  EXPECT_EQ(bar, (std::vector<std::string>{"Dobrix", "Settings", "Presets"}));
  EXPECT_EQ(titles(*m.model->bar[0]->submenu), std::vector<std::string>{"Quit Dobrix"});
  EXPECT_EQ(m.model->bar[0]->submenu->items[0]->key_hint(), "Ctrl+Q");
  EXPECT_EQ(titles(m.settings()),
            (std::vector<std::string>{"Audio Output", "Computer Keyboard", "-", "Output Device",
                                      "-", "Output Channels", "-", "MIDI Input", "MIDI Channel"}));
  EXPECT_EQ(titles(m.presets()),
            (std::vector<std::string>{"Load", "-", "Previous Preset", "Next Preset", "-",
                                      "Save Preset", "Save Preset As..."}));

  // Inputs add the mic switch, the input device and the input channels; the second layout adds the
  // Bus Layout submenu, which a single layout does not get.
  Menus with_inputs = make_menus(2, 1, true, 2);
  EXPECT_EQ(titles(with_inputs.settings()),
            (std::vector<std::string>{"Mic Input", "Audio Output", "Computer Keyboard", "-",
                                      "Input Device", "Output Device", "-", "Input Channels",
                                      "Output Channels", "-", "Bus Layout", "-", "MIDI Input",
                                      "MIDI Channel"}));
  EXPECT_EQ(titles(*with_inputs.submenu("Bus Layout")),
            (std::vector<std::string>{"0 in / 2 out", "0 in / 2 out"}));
}

TEST(StandaloneMenu, ChannelMenusFollowTheStreamChannelCount) {
  EXPECT_EQ(make_menus(1).submenu("Output Channels"), nullptr);

  Menus two = make_menus(2);
  // The tags are not row numbers: the four selectable rows carry 0, 1, 2 and 4, so a tag cannot be
  // worked out from an item's position.
  EXPECT_EQ(tags(*two.submenu("Output Channels")), (std::vector<std::int64_t>{0, 1, 2, 4}));

  Menus five = make_menus(5);
  // With an odd count the last channel has no partner: 5 appears as a mono row but in no pair.
  EXPECT_EQ(titles(*five.submenu("Output Channels")),
            (std::vector<std::string>{"All channels (direct)", "-", "Channels 1 & 2",
                                      "Channels 3 & 4", "-", "Channel 1 (mono)", "Channel 2 (mono)",
                                      "Channel 3 (mono)", "Channel 4 (mono)", "Channel 5 (mono)"}));
}

TEST(StandaloneMenu, ChoosingAChannelPairChecksItAndRoutesTheOutput) {
  Menus m = make_menus(2);
  Menu& channels = *m.submenu("Output Channels");
  // The initial route is the pair (0, 1), which no item stands for.
  for (const auto& item : channels.items) EXPECT_FALSE(item->checked) << item->title;

  choose(*m.model, *find_item(channels, "Channels 1 & 2"), channels);
  EXPECT_EQ(m.output->route, 1u);
  // Exactly one row may be checked after a choice, so the others are tested as well as the chosen
  // one.
  for (const auto& item : channels.items) {
    EXPECT_EQ(item->checked, item->title == "Channels 1 & 2") << item->title;
  }
}

TEST(StandaloneMenu, MidiInputSubmenusPerPort) {
  // The note about ports left out is captured while the menus are built, so verbose goes on before
  // make_menus. It is switched off again because the setting outlives this test.
  cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  Menus many = make_menus(2, 20);
  std::string err = ::testing::internal::GetCapturedStderr();
  cli::set_verbose(false);
  EXPECT_THAT(err, ::testing::HasSubstr("MIDI menu shows the first 16 of 20 input ports; route "
                                        "the rest with --midi-input\n"));
  std::vector<std::string> midi;
  for (const std::string& t : titles(many.settings())) {
    if (t.starts_with("MIDI Input")) midi.push_back(t);
  }
  // Stops the test here on a wrong count, since front and back below need a non-empty vector.
  ASSERT_EQ(midi.size(), 16u);
  EXPECT_EQ(midi.front(), "MIDI Input - Port 1");
  EXPECT_EQ(midi.back(), "MIDI Input - Port 16");

  // One port and no sources: "All" and "None" alone; with a source, a separator and its name.
  Menus one = make_menus(2);
  Menu& inputs = *one.submenu("MIDI Input");
  open_menu(inputs);
  EXPECT_EQ(titles(inputs), (std::vector<std::string>{"All", "None"}));
  EXPECT_TRUE(inputs.items[1]->checked);
  // The source arrives after the menu was built and opened; the second open_menu must pick it up
  // and replace the old rows rather than append to them.
  one.midi_layer->add_source("Pads");
  open_menu(inputs);
  EXPECT_EQ(titles(inputs), (std::vector<std::string>{"All", "None", "-", "Pads"}));
}

TEST(StandaloneMenu, MidiInputTagsDecodeToPortAndTarget) {
  Menus m = make_menus(2);
  Menu& inputs = *m.submenu("MIDI Input");
  struct Case {
    std::int64_t tag;
    std::string title;
    midi::DeviceTarget target;
  };
  // The tag carries the port and, for "All" and "None", the kind of target. The cases fit -1000 -
  // port for "All", -1 - port for "None" and the port itself for a named source: -300 would be
  // port 299, which is past 255 and so becomes 0. At tag 0 the title decides, with "*" read as all
  // sources.
  const std::vector<Case> cases = {
      {-1000, "All", midi::DeviceTarget::all()},
      {-1, "None", midi::DeviceTarget::none()},
      {0, "Pads", midi::DeviceTarget::named("Pads")},
      {0, "*", midi::DeviceTarget::all()},
      {-1300, "All", midi::DeviceTarget::all()},  // a port past 255 falls back to 0
      {-300, "None", midi::DeviceTarget::none()},
      {300, "Pads", midi::DeviceTarget::named("Pads")},
  };
  for (const Case& c : cases) {
    // Built by hand and never added to the menu, so tags that an installed menu would not hold can
    // be tried too.
    MenuItem item;
    item.title = c.title;
    item.tag = c.tag;
    item.action = Action::SelectMidiInput;
    choose(*m.model, item, inputs);
    auto got = m.commands->recv_for(std::chrono::seconds(1));
    // The wait ends after a second with no value if no command was sent, so this must hold before
    // the value is read.
    ASSERT_TRUE(got.value) << c.tag;
    EXPECT_EQ(got.value->port, 0) << c.tag;
    EXPECT_EQ(got.value->target, c.target) << c.tag;
  }
  MenuItem port_three;
  port_three.title = "None";
  // -1 - 3 = -4, so this is "None" for port 3. The command keeps that port although the controller
  // was made for one port.
  port_three.tag = -4;
  port_three.action = Action::SelectMidiInput;
  choose(*m.model, port_three, inputs);
  EXPECT_EQ(m.commands->recv_for(std::chrono::seconds(1)).value->port, 3);
}

TEST(StandaloneMenu, MidiChannelAndSwitches) {
  Menus m = make_menus(2);
  Menu& channels = *m.submenu("MIDI Channel");
  EXPECT_TRUE(find_item(channels, "Omni (all channels)")->checked);
  choose(*m.model, *find_item(channels, "Channel 10"), channels);
  // The cell holds channels counted from zero, so "Channel 10" is stored as 9.
  EXPECT_EQ(m.channel->load(), 9);
  EXPECT_TRUE(find_item(channels, "Channel 10")->checked);
  EXPECT_FALSE(find_item(channels, "Omni (all channels)")->checked);

  Menu& settings = m.settings();
  open_menu(settings);
  MenuItem& output = *find_item(settings, "Audio Output");
  EXPECT_TRUE(output.checked);
  choose(*m.model, output, settings);
  EXPECT_FALSE(m.output->enabled);
  EXPECT_FALSE(output.checked);
  MenuItem& keyboard = *find_item(settings, "Computer Keyboard");
  // The keyboard flag starts false in make_menus, so one choice turns it on.
  choose(*m.model, keyboard, settings);
  EXPECT_TRUE(keyboard.checked);
}

TEST(StandaloneMenu, PresetsWithoutALibrary) {
  Menus m = make_menus(2);
  open_menu(m.presets());
  Menu& load = *find_item(m.presets(), "Load")->submenu;
  // Without presets the submenu still has one row, a disabled placeholder, so it never opens
  // empty.
  ASSERT_EQ(load.items.size(), 1u);
  EXPECT_EQ(load.items[0]->title, "(no presets)");
  EXPECT_FALSE(load.items[0]->enabled);
  EXPECT_FALSE(find_item(m.presets(), "Save Preset")->enabled);
  EXPECT_EQ(find_item(m.presets(), "Next Preset")->key_hint(), "Ctrl+]");
}

TEST(StandaloneMenu, DeviceMenusListTheCache) {
  Menu menu;
  populate_device_menu(menu, {}, std::nullopt, Action::SelectOutputDevice);
  EXPECT_EQ(titles(menu), std::vector<std::string>{"(no devices)"});
  EXPECT_FALSE(menu.items[0]->enabled);
  // Fills the same menu again: the placeholder must be gone, and the check mark goes to the row
  // whose name equals the current device.
  populate_device_menu(menu, {"A", "B"}, std::string("B"), Action::SelectOutputDevice);
  EXPECT_EQ(titles(menu), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(menu.items[0]->checked);
  EXPECT_TRUE(menu.items[1]->checked);
  EXPECT_EQ(item_title(nullptr), std::nullopt);
  MenuItem bad;
  // The byte 0xFF cannot occur in UTF-8. The title comes back with U+FFFD in its place, encoded as
  // EF BF BD, while a null item gives no title.
  bad.title = "a\xff";
  EXPECT_EQ(item_title(&bad), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace dobrix::varne_standalone::menu
