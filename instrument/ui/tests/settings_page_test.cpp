/*
 * Draws the settings page in a frame harness and checks it through what it leaves behind: the text
 * drawn, the calls recorded by the host, the menu opened and the stored keyboard settings. Tests
 * find a row by its text, compare its height with the page origin, and click the place where it
 * was found. The audio group comes first and pushes the MIDI and keyboard groups down; without
 * devices it is gone and they move up. The apply functions are also called directly, to pin down
 * that a choice is set on the host before it is remembered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/pages/settings_menus.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using varne::PaintOp;
using SettingsPage = testing::TempHome;

// The page's origin in design points, and the first row of the MIDI group with the audio group.
constexpr float kSettingsX = 60.0f;
// Rows are 26 points high, so a row's text is centred 13 below its top; the sums below add that 13
// to the group and row offsets.
constexpr float kSettingsY = 103.0f;
constexpr float kSettingsMidi = 245.0f;

// Device availability and key settings must be set before this call, because it already draws the
// page. Automation is turned off, as no kit values are loaded into the host.
FrameHarness& settings_open(FrameHarness& h) {
  h.recording()->automate = false;
  h.view.page = 2;
  h.frames(2);
  return h;
}

// The last frame's text op of that text, the topmost first.
std::optional<PaintOp> settings_text(const FrameHarness& h, const std::string& text) {
  std::optional<PaintOp> found;
  for (const PaintOp& op : h.ops()) {
    if (op.kind != PaintOp::Kind::Text || op.text != text) continue;
    // Labels such as "device" or "all" can occur in several rows, so the highest one wins, and the
    // first drawn wins a tie. The result is a copy and stays usable while further frames are run.
    if (!found || op.rect.y0 < found->rect.y0) found = op;
  }
  return found;
}

float mid_y(const PaintOp& op) { return (op.rect.y0 + op.rect.y1) * 0.5f; }
float mid_x(const PaintOp& op) { return (op.rect.x0 + op.rect.x1) * 0.5f; }

// The second frame lets the page draw what the click changed, since a control may draw before it
// handles its click.
void settings_click(FrameHarness& h, float x, float y) {
  h.click(x, y);
  h.frames(2);
}

TEST_F(SettingsPage, WithoutDevicesTheMidiGroupStartsAtTheOrigin) {
  FrameHarness h(1.0f, show);
  h.recording()->audio_available = false;
  h.recording()->midi_available = false;
  settings_open(h);
  // No audio output means no audio group at all, so the MIDI group takes the page's first row
  // instead of starting 245 points lower.
  EXPECT_FALSE(settings_text(h, "output"));
  const std::optional<PaintOp> device = settings_text(h, "device");
  ASSERT_TRUE(device);
  EXPECT_NEAR(device->rect.x0, kSettingsX, 0.5f);
  EXPECT_NEAR(mid_y(*device), kSettingsY + 13.0f, 1.0f);
  const std::optional<PaintOp> host = settings_text(h, "host");
  ASSERT_TRUE(host);
  EXPECT_EQ(host->color, theme::TEXT_DIM);
  EXPECT_NEAR(host->rect.x0, kSettingsX + 180.0f, 0.5f);
  // The device is the host's choice here: its name is dimmed, and clicking it must open no menu.
  settings_click(h, mid_x(*host), mid_y(*host));
  EXPECT_FALSE(h.view.menu);

  const std::optional<PaintOp> channel = settings_text(h, "all \u25bc");
  ASSERT_TRUE(channel);
  // The next row lies 40 points further down, and unlike the device it still opens its menu.
  EXPECT_NEAR(mid_y(*channel), kSettingsY + 40.0f + 13.0f, 1.0f);
  settings_click(h, mid_x(*channel), mid_y(*channel));
  ASSERT_TRUE(h.view.menu);
  EXPECT_TRUE(h.view.menu->kind.as<MenuKind::MidiChannel>());
  // Labels are the text colour at 70 %.
  EXPECT_EQ(device->color, varne::Color32::premultiplied(0xA6, 0xA6, 0xA6, 0xB2));
}

TEST_F(SettingsPage, StandaloneRowsAskTheHostInRowOrder) {
  FrameHarness h(1.0f, show);
  RecordingHost& host = *h.recording();
  settings_open(h);
  // Drops the calls made while the page was opened, so the list below comes from exactly one
  // frame.
  host.calls.clear();
  h.frame();
  const std::set<std::string> asked = {
      "audio_output_available", "audio_device",       "audio_sample_rate",
      "audio_buffer_size",      "audio_device_channels", "audio_left_channel",
      "audio_right_channel",    "midi_input_available", "midi_device"};
  std::vector<std::string> order;
  for (const HostCall& c : host.calls) {
    if (asked.contains(c.op)) order.push_back(c.op);
  }
  // The whole list is compared, so a row that asks twice in one frame fails the test just as a
  // wrong order does.
  EXPECT_EQ(order, (std::vector<std::string>{"audio_output_available", "audio_device",
                                             "audio_sample_rate", "audio_buffer_size",
                                             "audio_device_channels", "audio_left_channel",
                                             "audio_right_channel", "midi_input_available",
                                             "midi_device"}));

  const std::optional<PaintOp> output = settings_text(h, "system default \u25bc");
  ASSERT_TRUE(output);
  EXPECT_NEAR(mid_y(*output), kSettingsY + 13.0f, 1.0f);
  EXPECT_TRUE(settings::audio_device_items(host).at(0).checked);
  const std::optional<PaintOp> device = settings_text(h, "device");
  ASSERT_TRUE(device);
  EXPECT_NEAR(mid_y(*device), kSettingsY + kSettingsMidi + 13.0f, 1.0f);
  EXPECT_TRUE(settings_text(h, "none \u25bc"));

  // A host that reports no channels is treated like one with a single channel: left and right both
  // show "1", which gives two such texts, and each menu has one checked row.
  for (std::size_t channels : {std::size_t(1), std::size_t(0)}) {
    host.channels = channels;
    h.frame();
    std::size_t ones = 0;
    for (const PaintOp& op : h.ops()) ones += op.kind == PaintOp::Kind::Text && op.text == "1 \u25bc";
    EXPECT_EQ(ones, 2u) << channels;
    for (settings::Side side : {settings::Side::Left, settings::Side::Right}) {
      const std::vector<widgets::MenuItem> rows = settings::audio_channel_items(host, side);
      ASSERT_EQ(rows.size(), 1u) << channels;
      EXPECT_EQ(rows[0].label, "1");
      EXPECT_TRUE(rows[0].checked);
    }
  }
  // The host writes "all inputs" as "*". The channel row can read "all" too, and the topmost rule
  // in settings_text is what picks the device row.
  host.midi = "*";
  h.frame();
  const std::optional<PaintOp> all = settings_text(h, "all \u25bc");
  ASSERT_TRUE(all);
  EXPECT_NEAR(mid_y(*all), kSettingsY + kSettingsMidi + 13.0f, 1.0f);
}

TEST_F(SettingsPage, KeyboardShortcuts) {
  FrameHarness h(1.0f, show);
  // Stored before the page opens, so the field can be found by the text "- 100 +".
  keys::update(keys::SetVelocity{100});
  settings_open(h);
  std::optional<PaintOp> field = settings_text(h, "- 100 +");
  ASSERT_TRUE(field);
  EXPECT_NEAR(mid_y(*field), kSettingsY + kSettingsMidi + 245.0f + 13.0f, 1.0f);
  // The position is kept because the field's text changes during the test, while its place does
  // not.
  const float fx = mid_x(*field);
  const float fy = mid_y(*field);
  // Double-click, type 200, Enter: stored as 127.
  settings_click(h, fx, fy);
  settings_click(h, fx, fy);
  h.frames(2);
  h.text("200");
  h.frame();
  h.key(varne::UiKey::Enter);
  h.frames(2);
  EXPECT_EQ(keys::get().trigger_velocity, 127);
  // Emptying the cache makes the next get() read the stored file, which shows that the value was
  // written and not merely held in memory.
  keys::reset_cache_for_tests();
  EXPECT_EQ(keys::get().trigger_velocity, 127);  // from keys.json

  // Back to 100 first; otherwise the Alt-click reset to 127 would leave the value as it was and
  // prove nothing.
  keys::update(keys::SetVelocity{100});
  h.frames(2);
  h.hold({.alt = true});
  h.frame();
  settings_click(h, fx, fy);
  h.hold({});
  EXPECT_EQ(keys::get().trigger_velocity, 127);

  const std::optional<PaintOp> on = settings_text(h, "ON");
  ASSERT_TRUE(on);
  EXPECT_NEAR(mid_y(*on), kSettingsY + kSettingsMidi + 125.0f + 13.0f, 1.0f);
  settings_click(h, mid_x(*on), mid_y(*on));
  EXPECT_FALSE(keys::get().preset_keys);
  h.frame();  // a toggle draws before it hears its click
  const std::optional<PaintOp> off = settings_text(h, "OFF");
  ASSERT_TRUE(off);
  EXPECT_NEAR(mid_y(*off), mid_y(*on), 0.5f);

  const std::optional<PaintOp> play = settings_text(h, "normal \u25bc");
  ASSERT_TRUE(play);
  settings_click(h, mid_x(*play), mid_y(*play));
  ASSERT_TRUE(h.view.menu);
  EXPECT_TRUE(h.view.menu->kind.as<MenuKind::KeysPlay>());
}

TEST_F(SettingsPage, ApplyingSetsThenRemembers) {
  struct Case {
    // One choice from a settings menu with the exact host changes it must cause, in order. An
    // empty list means that the choice must be ignored.
    std::string name;
    std::function<void(RecordingHost&)> apply;
    std::vector<HostCall> want;
  };
  using Items = std::vector<widgets::MenuItem>;
  // Row 0 of the output menu is the default, so with names A and B row 2 is B and row 3 is past
  // the end. A stale row comes from a menu opened before the list shrank. The channel cases show
  // that the pair is remembered after the set: setting left to 1 remembers 1 and 1, and setting
  // right to 0 remembers 0 and 0, so the other side is the host's current value.
  const std::vector<Case> cases = {
      {"default output",
       [](RecordingHost& host) { settings::apply_audio_device(host, 0, settings::audio_device_items(host)); },
       {{"set_audio_device"}, {"remember_audio_device"}}},
      {"named output",
       [](RecordingHost& host) { settings::apply_audio_device(host, 2, settings::audio_device_items(host)); },
       {{"set_audio_device", {}, {}, "B"}, {"remember_audio_device", {}, {}, "B"}}},
      {"stale output", [](RecordingHost& host) { settings::apply_audio_device(host, 3, Items(3)); }, {}},
      {"rate", [](RecordingHost& host) { settings::apply_sample_rate(host, 2); },
       {{"set_audio_sample_rate", {}, {96000}}, {"remember_sample_rate", {}, {96000}}}},
      {"stale rate", [](RecordingHost& host) { settings::apply_sample_rate(host, 3); }, {}},
      {"default buffer", [](RecordingHost& host) { settings::apply_buffer_size(host, 0); },
       {{"set_audio_buffer_size"}, {"remember_buffer"}}},
      {"buffer", [](RecordingHost& host) { settings::apply_buffer_size(host, 2); },
       {{"set_audio_buffer_size", {}, {256}}, {"remember_buffer", {}, {256}}}},
      {"left", [](RecordingHost& host) { settings::apply_audio_channel(host, settings::Side::Left, 1); },
       {{"set_audio_left_channel", {}, {1}}, {"remember_audio_route", {}, {1, 1}}}},
      {"right", [](RecordingHost& host) { settings::apply_audio_channel(host, settings::Side::Right, 0); },
       {{"set_audio_right_channel", {}, {0}}, {"remember_audio_route", {}, {0, 0}}}},
      {"all MIDI",
       [](RecordingHost& host) { settings::apply_midi_device(host, 0, settings::midi_device_items(host)); },
       {{"set_midi_device", {}, {}, "*"}, {"remember_midi_device", {}, {}, "*"}}},
      {"no MIDI",
       [](RecordingHost& host) { settings::apply_midi_device(host, 1, settings::midi_device_items(host)); },
       {{"set_midi_device"}, {"remember_midi_device"}}},
      {"named MIDI",
       [](RecordingHost& host) { settings::apply_midi_device(host, 2, settings::midi_device_items(host)); },
       {{"set_midi_device", {}, {}, "X"}, {"remember_midi_device", {}, {}, "X"}}},
      {"stale MIDI",
       [](RecordingHost& host) { settings::apply_midi_device(host, 3, settings::midi_device_items(host)); },
       {}},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    // The names must be there before apply runs, because several cases build their menu rows from
    // the host.
    host.audio_names = {"A", "B"};
    host.midi_names = {"X"};
    c.apply(host);
    std::vector<HostCall> changes;
    for (const HostCall& call : host.calls) {
      // Building the rows also asks the host questions, and those calls are recorded too; they are
      // left out so that only changes are compared.
      if (call.op.starts_with("set_") || call.op.starts_with("remember_")) changes.push_back(call);
    }
    EXPECT_EQ(changes, c.want) << c.name;
  }

  RecordingHost host;
  Patch kit = Patch::initial();
  bool changed = false;
  for (std::size_t row : {std::size_t(0), std::size_t(16), std::size_t(20)}) {
    settings::apply_midi_channel(kit, host, row, changed);
    // Row 20 is clamped to 16 and still sent to the host, which is why three calls are counted
    // below.
    EXPECT_EQ(kit.midi_channel, std::min<std::size_t>(row, 16));
  }
  EXPECT_TRUE(changed);
  EXPECT_EQ(host.calls_of("set_midi_channel").size(), 3u);
  EXPECT_TRUE(settings::midi_channel_items(16).at(16).checked);
  // "All" and the sixteen channels make 17 rows, so the row number equals the stored channel and 0
  // stands for all.
  EXPECT_EQ(settings::midi_channel_items(0).size(), 17u);

  settings::apply_keys_play(2);
  EXPECT_EQ(keys::get().trigger_play, keys::TriggerPlay::Reversed);
  // Row 3 is past the last choice, so the setting keeps the value from the call before.
  settings::apply_keys_play(3);
  EXPECT_EQ(keys::get().trigger_play, keys::TriggerPlay::Reversed);
  EXPECT_TRUE(settings::keys_play_items(keys::TriggerPlay::Reversed).at(2).checked);
}

}  // namespace
}  // namespace dobrix
