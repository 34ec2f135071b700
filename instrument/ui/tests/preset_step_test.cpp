/*
 * Drives preset stepping on one pad by three routes: the period and comma keys through a whole
 * frame, the status bar's step call inside a frame, and step_preset called directly with a
 * recording host. The step list is one sequence, with the init sound at 0, the factory sounds at 1
 * to 80 and files from added folders after them. The view remembers each pad's place in that list,
 * and a step moves it only when the load succeeds. The last test builds menu nodes from hand-made
 * rows and needs no frame or home folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "assets/factory_sounds.h"
#include "framework/ui/ui_key.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/library_steps/preset_step.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using testing::FrameHarness;
using testing::HostCall;
using testing::RecordingHost;
using varne::UiKey;
using PresetStep = testing::TempHome;

constexpr std::size_t kPresetPad = 1;
constexpr std::size_t kPresetRouteRow = 5;

// An editor whose selected pad matches no preset, with a pad colour, a note and a route from a
// kit macro of its own.
void preset_step_pad(FrameHarness& h) {
  // The pad is edited straight in the patch without copying it to the host, so automation is off.
  // Tests that leave it on load the kit's values into the host first, because a frame pulls every
  // parameter.
  h.recording()->automate = false;
  h.view.pad = kPresetPad;
  Sound& sound = h.patch.sounds[kPresetPad];
  sound.level = 3;
  sound.color = Rgb{1, 2, 3};
  sound.note = 50;
  ModSlot& route = sound.mods[kPresetRouteRow];
  route.source = ModSource::of(ModSourceKind::Global, 2);
  route.dest = ModDest::of(ModDestKind::OscPitch, 1);
  route.amount = 40;
}

// Gives the key press and the character it types together, as a keyboard does, and lets one frame
// handle both.
void preset_step_key(FrameHarness& h, UiKey key, const char* typed) {
  h.key(key);
  h.text(typed);
  h.frame();
}

TEST_F(PresetStep, KeysStepAnUnmatchedPadFromTheEnds) {
  struct Case {
    std::string name;
    UiKey key;
    const char* typed;
    std::size_t want;
    std::string_view text;
  };
  // A pad with no remembered step enters the list from the end it is stepped from. Forward lands
  // on 0; backward lands on 80, which is FACTORY_SOUNDS[79] because init takes the first place.
  const std::vector<Case> cases = {
      {"period loads init", UiKey::Period, ".", 0, presets::INIT_SOUND},
      {"comma loads the last step", UiKey::Comma, ",", 80, presets::FACTORY_SOUNDS[79].text},
  };
  for (const Case& c : cases) {
    FrameHarness h(1.0f, show);
    preset_step_pad(h);
    // A copy, not a reference: the step overwrites the pad in place.
    const Sound old = h.patch.sounds[kPresetPad];
    preset_step_key(h, c.key, c.typed);
    EXPECT_EQ(h.view.preset_refs[kPresetPad], c.want) << c.name;
    const Sound& now = h.patch.sounds[kPresetPad];
    // Colour, note and the route from a kit macro belong to the pad, so they must survive the
    // load. That is why the preset is compared by name and oscillators below and not as a whole
    // sound.
    EXPECT_EQ(now.color, old.color) << c.name;
    EXPECT_EQ(now.note, old.note) << c.name;
    EXPECT_EQ(now.mods[kPresetRouteRow], old.mods[kPresetRouteRow]) << c.name;
    std::optional<Sound> want = Sound::from_json(c.text);
    ASSERT_TRUE(want);
    EXPECT_EQ(now.name, want->name) << c.name;
    EXPECT_EQ(now.osc, want->osc) << c.name;
  }
}

TEST_F(PresetStep, KeysOnlyOnTheSoundPageAndTheButtonSteps) {
  FrameHarness h(1.0f, show);
  preset_step_pad(h);
  h.view.page = 1;
  const Patch before = h.patch;
  preset_step_key(h, UiKey::Period, ".");
  EXPECT_EQ(h.patch, before);
  EXPECT_EQ(h.view.preset_refs[kPresetPad], std::nullopt);

  // Page 0's ">" button, as the status bar calls it.
  h.view.page = 0;
  // Declared outside the frame because the step reports through it and it is read after the frame
  // has ended.
  bool changed = false;
  h.frame([&](varne::Ui& ui) {
    FrameStep step{ui, h.view, h.patch, h.host(), *h.viz, {ui.rect().x0, ui.rect().y0}, changed};
    step_preset(step, h.view.pad, +1);
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(h.view.preset_refs[kPresetPad], std::optional<std::size_t>(0));
}

TEST_F(PresetStep, AStepSendsThePadsParametersInHostOrder) {
  RecordingHost host;
  View view;
  Patch kit = Patch::initial();
  kit.sounds[2].level = 3;
  bool changed = false;
  step_preset(view, kit, host, 2, +1, changed);
  std::vector<ParamKey> want;
  // Kit macros belong to no single pad, so they are ruled out before sound() is compared. The
  // order of all() is the order the host must see.
  for (ParamKey key : ParamKey::all()) {
    if (key.kind() != ParamKind::GlobalMacro && key.sound() == 2) want.push_back(key);
  }
  ASSERT_EQ(want.size(), kParamsPerSound);
  const std::vector<HostCall> sets = host.calls_of("set_plain");
  ASSERT_EQ(sets.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sets[i].key, want[i]) << i;
    // Read from the kit after the step, so the values sent must be the newly loaded ones. All of
    // the pad's parameters go out, whether or not the preset changed them.
    EXPECT_EQ(sets[i].numbers.at(0), read_plain(kit, want[i])) << i;
  }
  // A pad past the kit does nothing.
  host.calls.clear();
  step_preset(view, kit, host, 6, +1, changed);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(PresetStep, AFileGoneSinceTheScanChangesNothingAndIsTriedAgain) {
  fs::create_directories(home / "mine");
  ASSERT_TRUE(folders::add(home / "mine"));
  const fs::path file = home / "mine" / "zap-dbz.json";
  const std::string text(presets::FACTORY_SOUNDS[5].text);
  write_file(file, text);
  // Init, 80 factory sounds and the one file make 82 steps, so the file is step 81. The list is
  // read while the file still exists; removing it afterwards leaves a step that cannot load.
  ASSERT_EQ(presets::steps().size(), 82u);

  RecordingHost host;
  View view;
  view.preset_refs[0] = 80;
  Patch kit = Patch::initial();
  const Patch before = kit;
  fs::remove(file);
  bool changed = false;
  step_preset(view, kit, host, 0, +1, changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(kit, before);
  // The place stays at 80, so the next forward step aims at 81 again instead of passing over it.
  EXPECT_EQ(view.preset_refs[0], std::optional<std::size_t>(80));
  EXPECT_TRUE(host.calls.empty());

  write_file(file, text);
  step_preset(view, kit, host, 0, +1, changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(view.preset_refs[0], std::optional<std::size_t>(81));
  EXPECT_EQ(kit.sounds[0].osc, Sound::from_json(text)->osc);
}

TEST(PresetBrowser, MenuNodesMarkOnlyTheTopLevelRow) {
  presets::Item folder;
  folder.label = "mine";
  presets::Item remove;
  remove.label = "[remove folder from list]";
  remove.act = presets::Act{presets::Act::Kind::RemoveFolder, {}, {}, 0};
  remove.dim = true;
  folder.children.push_back(remove);
  // Two equal folders, so nothing but the row's position can decide which one is marked.
  const std::vector<presets::Item> rows = {folder, folder};
  const std::vector<widgets::MenuNode> nodes = presets::menu_nodes(rows, 1);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_FALSE(nodes[0].checked);
  EXPECT_TRUE(nodes[1].checked);
  EXPECT_FALSE(nodes[1].children[0].checked);
  EXPECT_TRUE(nodes[1].children[0].dimmed);
  EXPECT_EQ(nodes[1].children[0].prefix, "");
}

}  // namespace
}  // namespace dobrix
