/*
 * Drives the editor's popup menus through whole frames and checks what each pick does to the kit,
 * the view, the host and the files in the settings folder. A test opens a menu through the harness
 * or a status bar button, finds a row by its text among the last frame's paint operations, clicks
 * it, then runs the frames that take the click. Rows are therefore found only after a frame has
 * drawn them. Caches, preferences, the dialogs object and the test hooks belong to the process, so
 * the fixture resets them around each test. The last two tests call the sizing and colour rules
 * directly, without frames.
 */
#include "instrument/ui/frame/frame_menus.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/factory_sounds.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/ui_key.h"
#include "instrument/core/support_dir.h"
#include "instrument/ui/files/dialogs.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/prefs/current_screen.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/prefs/ui_prefs.h"
#include "instrument/ui/show.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/bank_number.h"
#include "instrument/ui/widgets/tree_ids.h"
#include "instrument/ui/widgets/tree_memory.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;
using testing::FrameHarness;
using testing::HostCall;
using varne::PaintOp;

class FrameMenus : public testing::TempHome {
 protected:
  void SetUp() override {
    // The temporary home comes first, so that whatever is read anew after the reset comes from it
    // and not from state kept by an earlier test.
    TempHome::SetUp();
    testing::reset_editor_process_state();
    files::set_dialogs(fake);
  }
  void TearDown() override {
    // Order matters here: the release lets a dialog still waiting return, and only then can the
    // file work finish. The dialogs object is swapped after that, so work in progress never
    // changes dialogs halfway. The home is torn down last, when nothing started by the test is
    // still using it.
    fake->release();
    EXPECT_TRUE(files::testing::wait_not_busy());
    files::set_dialogs(std::make_shared<files::ZenityDialogs>());
    kits::set_catalog_busy_for_tests(false);
    ui_prefs::set_screen_provider_for_tests({});
    testing::reset_editor_process_state();
    TempHome::TearDown();
  }
  // Shared with the file code through set_dialogs, so a test can still ask it which dialogs were
  // opened. The initializer runs before SetUp, which hands it over.
  std::shared_ptr<files::testing::FakeDialogs> fake =
      std::make_shared<files::testing::FakeDialogs>();
};
using FrameMenusTree = FrameMenus;

// The editor frame over an automating host that holds the kit's own values.
struct MenusHarness : FrameHarness {
  MenusHarness() : FrameHarness(1.0f, show) {
    // Must come before the first frame: this host automates, so a frame takes its values into the
    // kit, and an unseeded host would overwrite the kit's own.
    seed();
    frame();
  }
  // The host takes the kit's values, so the kit stays as a test set it.
  void seed() {
    // Copies each parameter as the plain number the host deals in. A test that later edits such
    // parameters in the patch has to seed again before its next frame, as the preset test does.
    for (ParamKey key : ParamKey::all()) recording()->set_value(key, read_plain(patch, key));
  }
  // Opens a menu as its opener does and runs the frame that opened it.
  void open(const MenuKind& kind, varne::Rect anchor = {600.0f, 300.0f, 700.0f, 330.0f}) {
    view.toggle_menu(kind, anchor);
    frame();
  }
};

varne::Point menus_centre(const varne::Rect& r) {
  return {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
}

// The last drawn text `label` inside the open menu's rectangle.
std::optional<varne::Rect> menus_row(const FrameHarness& h, const std::string& label) {
  // With no menu open there is no rectangle to search, so the label counts as not found even if
  // the same text is drawn elsewhere in the editor.
  if (!h.view.menu_rect) return std::nullopt;
  std::optional<varne::Rect> found;
  for (const PaintOp& op : h.ops()) {
    // Testing the centre keeps out equal text drawn outside the menu, such as in the status bar.
    // The rectangle has to span open submenus too, since the tree tests find submenu rows through
    // it.
    if (op.kind == PaintOp::Kind::Text && op.text == label &&
        h.view.menu_rect->contains(menus_centre(op.rect))) {
      // Goes on after a match, so the text painted last wins, which is the one on top where two
      // overlap.
      found = op.rect;
    }
  }
  return found;
}

// Clicks the menu row drawn with `label` and runs the frames that take the click.
void menus_click(FrameHarness& h, const std::string& label) {
  const std::optional<varne::Rect> row = menus_row(h, label);
  // A failed assertion leaves only this helper; the calling test goes on, and its own expectations
  // then fail as well. The label in the message tells which row was not found.
  ASSERT_TRUE(row) << label;
  const varne::Point c = menus_centre(*row);
  h.click(c.x, c.y);
  h.frames(2);
}

// Wheels the open list menu back to its first row.
void menus_scroll_to_top(FrameHarness& h) {
  ASSERT_TRUE(h.view.menu_rect);
  const varne::Point c = menus_centre(*h.view.menu_rect);
  // The wheel acts on what lies under the pointer, so the pointer goes over the menu first.
  h.move(c.x, c.y);
  for (int i = 0; i < 4; ++i) {
    // Positive lines scroll up. Each turn gets its own frame, 4 x 3 = 12 lines in all; a list
    // scrolled further down than that would stop short of its first row.
    h.wheel_lines(3.0f);
    h.frame();
  }
}

// Hovers the tree row `label` so that its submenu opens.
void menus_hover(FrameHarness& h, const std::string& label) {
  const std::optional<varne::Rect> row = menus_row(h, label);
  ASSERT_TRUE(row) << label;
  const varne::Point c = menus_centre(*row);
  h.move(c.x, c.y);
  // The submenu's rows can be looked up only once they are drawn, so these frames have to run
  // before the next menus_row.
  h.frames(2);
}

// 100% asks for 1577 by 1039, which fits the given screen. 125% would be about 1971 wide, more
// than its 1920, so that pick only raises the warning, closes the menu and leaves the scale at 90.
TEST_F(FrameMenus, ScaleThatDoesNotFitWarnsAndAFittingOneResizesOnce) {
  // Set before the harness is built, because its constructor already runs a frame.
  ui_prefs::set_screen_provider_for_tests([] {
    return std::optional<theme::Screen>(theme::Screen{1920, 1200, 1920, 1160});
  });
  MenusHarness h;
  h.open(MenuKind::UiScale{});
  menus_click(h, "125%");
  EXPECT_TRUE(h.view.scale_warning);
  EXPECT_EQ(h.view.scale_percent, 90);
  EXPECT_FALSE(h.view.menu);

  h.view.scale_warning = false;
  h.open(MenuKind::UiScale{});
  const std::size_t before = h.recording()->calls_of("set_editor_size").size();
  menus_click(h, "100%");
  // Extra frames, so that a resize requested again on each frame would show up in the count below.
  h.frames(2);
  EXPECT_EQ(h.view.scale_percent, 100);
  EXPECT_FALSE(h.view.scale_warning);
  EXPECT_EQ(ui_prefs::saved(), std::optional<std::uint16_t>(100));
  const std::vector<HostCall> sizes = h.recording()->calls_of("set_editor_size");
  ASSERT_EQ(sizes.size(), before + 1);
  EXPECT_EQ(sizes.back().numbers, (std::vector<double>{1577, 1039}));
}

TEST_F(FrameMenus, SettingsAndMacroListsStoreThePick) {
  MenusHarness h;
  h.patch.midi_channel = 15;  // opens scrolled to the end
  h.open(MenuKind::MidiChannel{});
  menus_click(h, "16");
  EXPECT_EQ(h.patch.midi_channel, 16);
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel").back().numbers, (std::vector<double>{16}));

  h.open(MenuKind::Glide{2});
  menus_click(h, "1/8t");
  EXPECT_EQ(h.patch.sounds[2].macro_glide, MacroGlide::over(Division::N1_8t));
  h.open(MenuKind::Glide{2});
  menus_click(h, "instant");
  // Instant has a reserved raw value, 255, beside those made from note divisions.
  EXPECT_EQ(h.patch.sounds[2].macro_glide.raw, 255);

  h.open(MenuKind::MacroCc{MacroRef::global(4)});
  menus_click(h, "7");
  EXPECT_EQ(h.patch.macros[4].cc, std::optional<std::uint8_t>(7));
  h.open(MenuKind::MacroCc{MacroRef::global(4)});
  // The list now holds 7 as its current pick and opens scrolled towards it, so the "---" row at
  // the top has to be wheeled into view before it can be clicked.
  menus_scroll_to_top(h);
  menus_click(h, "---");
  EXPECT_EQ(h.patch.macros[4].cc, std::nullopt);

  h.open(MenuKind::KeysPlay{});
  menus_click(h, "reversed");
  // The pick has to reach both places: the cached settings that the running program uses and the
  // file that the next start reads.
  EXPECT_EQ(keys::get().trigger_play, keys::TriggerPlay::Reversed);
  EXPECT_NE(read_file(*support_dir() / "keys.json").find("reversed"), std::string::npos);

  // Drops the calls of the earlier picks, so the order checked below is that of this pick alone.
  h.recording()->calls.clear();
  h.open(MenuKind::LeftChannel{});
  menus_click(h, "2");
  std::vector<std::string> ops;
  for (const HostCall& c : h.recording()->calls) {
    if (c.op == "set_audio_left_channel" || c.op == "remember_audio_route") ops.push_back(c.op);
  }
  // The route is remembered after the channel is set; the other way round, the channel from before
  // the pick would be stored. The rows count from 1 and the host from 0, so row "2" sends 1.
  EXPECT_EQ(ops, (std::vector<std::string>{"set_audio_left_channel", "remember_audio_route"}));
  EXPECT_EQ(h.recording()->calls_of("set_audio_left_channel").front().numbers,
            (std::vector<double>{1}));
}

// A wave pick goes three ways: into the selected pad's oscillator, into the view's revision, which
// rises by exactly one, and to the host as a plain number, 3 for TRI.
TEST_F(FrameMenus, SoundMenuPicksReachTheHost) {
  MenusHarness h;
  h.view.pad = 4;
  h.frame();
  const std::uint64_t revision = h.view.revision;
  h.recording()->calls.clear();
  h.open(MenuKind::Wave{1});
  menus_click(h, "TRI");
  EXPECT_EQ(h.patch.sounds[4].osc[1].wave, Wave::Tri);
  EXPECT_EQ(h.view.revision, revision + 1);
  EXPECT_FALSE(h.view.menu);
  bool sent = false;
  // Searches the calls instead of comparing the whole list, since other parameters may be sent in
  // the same frames.
  for (const HostCall& c : h.recording()->calls_of("set_plain")) {
    if (c.key == ParamKey::osc_wave(4, 1) && c.numbers.at(0) == 3.0) sent = true;
  }
  EXPECT_TRUE(sent);
}

TEST_F(FrameMenus, TheOpeningClickNeverPicksAndAClickOutsideCloses) {
  MenusHarness h;
  h.open(MenuKind::UiScale{});
  // Opens the menu once just to learn where the row will be. The same anchor is used below, so the
  // row comes back to the same place.
  const std::optional<varne::Rect> row = menus_row(h, "50%");
  ASSERT_TRUE(row);
  h.view.menu.reset();
  h.frame();

  // The click that opens the menu ends over the row, in the frame that opens it.
  const varne::Point c = menus_centre(*row);
  h.press(c.x, c.y);
  h.frame();
  // The press was taken in a frame without a menu; opening and release then fall in one frame. A
  // menu that took any release over a row as a pick would set the scale to 50 here.
  h.view.toggle_menu(MenuKind::UiScale{}, {600.0f, 300.0f, 700.0f, 330.0f});
  h.release(c.x, c.y);
  h.frames(2);
  EXPECT_EQ(h.view.scale_percent, 90);
  ASSERT_TRUE(h.view.menu);

  const Patch before = h.patch;
  // The corner lies outside the menu. The click only closes it: comparing the whole patch shows
  // that nothing under the pointer took the click too.
  h.click(5.0f, 5.0f);
  h.frames(2);
  EXPECT_FALSE(h.view.menu);
  EXPECT_EQ(h.view.scale_percent, 90);
  EXPECT_EQ(h.patch, before);
}

// Runs a frame that only reads the toolkit's memory.
template <class Read>
void menus_read(FrameHarness& h, Read read) {
  h.frame([&](varne::Ui& ui) { read(ui); });
}

// Loading a preset replaces the sound but not what belongs to the pad: its colour, its note and
// the route fed by a global source. Each gets a value of its own beforehand, so a loss would show.
TEST_F(FrameMenusTree, PresetIntoAPadKeepsThePadsOwnParts) {
  MenusHarness h;
  h.view.pad = 2;
  Sound& pad = h.patch.sounds[2];
  pad.color = Rgb{1, 2, 3};
  pad.note = 41;
  pad.mods[31].source = ModSource::of(ModSourceKind::Global, 3);
  pad.mods[31].dest = ModDest::of(ModDestKind::LfoRate, 1);
  pad.mods[31].amount = 50;
  const ModSlot route = pad.mods[31];
  // The pad was edited behind the host's back; without this the next frame would bring the host's
  // old values back over the edits.
  h.seed();
  h.frame();
  h.recording()->calls.clear();
  h.open(MenuKind::Presets{}, h.view.presets_anchor);
  menus_hover(h, "kick");
  menus_click(h, "1 simple");

  const Sound& loaded = h.patch.sounds[2];
  EXPECT_FALSE(h.view.menu);
  EXPECT_EQ(loaded.color, (Rgb{1, 2, 3}));
  EXPECT_EQ(loaded.note, 41);
  EXPECT_EQ(loaded.mods[31], route);
  // The reference is 1 although the sound is entry 0 of the factory table, so the two numberings
  // must not be mixed.
  EXPECT_EQ(h.view.preset_refs[2], std::optional<std::size_t>(1));
  std::optional<Sound> want = Sound::from_json(presets::FACTORY_SOUNDS[0].text);
  ASSERT_TRUE(want);
  EXPECT_EQ(loaded.name, want->name);
  bool level_sent = false;
  for (const HostCall& c : h.recording()->calls_of("set_plain")) {
    if (c.key == ParamKey::level(2) && c.numbers.at(0) == static_cast<double>(want->level)) {
      level_sent = true;
    }
  }
  EXPECT_TRUE(level_sent);
}

TEST_F(FrameMenusTree, AddFolderRowsAskForAFolder) {
  MenusHarness h;
  h.view.page = 1;  // where the status bar leaves the preset anchor alone
  h.frame();
  const varne::Rect anchor{300.0f, 900.0f, 400.0f, 930.0f};
  h.open(MenuKind::Presets{}, anchor);
  menus_click(h, "[add custom folder]");
  EXPECT_FALSE(h.view.menu);
  // The anchor of the menu is kept after it closes, so that the presets can open again at the same
  // place once the folder has been chosen.
  EXPECT_EQ(h.view.presets_anchor, anchor);
  // The dialog is asked for from the file work and not within the click's frames, so the test
  // waits for the request before it looks at the list.
  ASSERT_TRUE(fake->wait_asked(1));
  EXPECT_TRUE(files::testing::wait_not_busy());
  ASSERT_EQ(fake->asked().size(), 1u);
  EXPECT_EQ(fake->asked()[0].kind, files::testing::FakeDialogs::Kind::Folder);
}

TEST_F(FrameMenusTree, KitPicksInstallAndABusyCatalogOnlyCloses) {
  MenusHarness h;
  h.view.page = 1;
  h.frame();
  h.open(MenuKind::Kits{}, h.view.kits_anchor);
  menus_hover(h, "demo");
  menus_click(h, "kit 2");
  EXPECT_FALSE(h.view.menu);
  // The index counts through the whole catalog and not within the folder: the second demo kit is
  // 11.
  EXPECT_EQ(h.view.kit_index, std::optional<std::size_t>(11));
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel").size(), 1u);
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel").back().numbers,
            (std::vector<double>{static_cast<double>(h.patch.midi_channel)}));

  const Patch before = h.patch;
  h.open(MenuKind::Kits{}, h.view.kits_anchor);
  menus_hover(h, "demo");
  // Turned on only when the row is already on screen, so it affects the pick and not the opening,
  // and off again right after, since the flag holds for the whole process.
  kits::set_catalog_busy_for_tests(true);
  menus_click(h, "kit 3");
  kits::set_catalog_busy_for_tests(false);
  EXPECT_FALSE(h.view.menu);
  EXPECT_EQ(h.view.kit_index, std::optional<std::size_t>(11));
  EXPECT_EQ(h.patch, before);
}

// Bank 1 belongs to "demo", so giving it to "drums" raises a question. Cancelling goes back to the
// number box and writes nothing; reassigning gives "drums" bank 1 and moves "demo" to bank 2.
TEST_F(FrameMenusTree, ATakenBankNumberAsksFirst) {
  fs::create_directories(home / "drums");
  kits::add(home / "drums");
  MenusHarness h;
  h.view.page = 1;
  h.frame();
  h.open(MenuKind::Kits{}, h.view.kits_anchor);
  menus_hover(h, "drums");
  menus_click(h, "[assign bank number]");
  ASSERT_TRUE(h.view.bank_edit);
  EXPECT_EQ(h.view.bank_edit->folder, 0u);
  h.frames(2);
  // Backspace comes first so that the 1 is not appended to a digit already in the box. Each key
  // gets its own frame, as typing would.
  h.key(varne::UiKey::Backspace);
  h.frame();
  h.text("1");
  h.frame();
  h.key(varne::UiKey::Enter);
  h.frames(2);
  ASSERT_TRUE(h.view.bank_edit);
  ASSERT_TRUE(h.view.bank_edit->conflict);
  EXPECT_EQ(h.view.bank_edit->conflict->holder, "demo");
  const std::string question = strings::confirm::bank_used(1, "demo");
  bool asked = false;
  for (const PaintOp& op : h.ops())
    asked = asked || (op.kind == PaintOp::Kind::Text && op.text == question);
  EXPECT_TRUE(asked);

  const std::string stored = read_file(store_file());
  // Looks through all drawn text, unlike menus_row, because the question's buttons need not lie
  // within the menu's rectangle.
  auto press = [&](const std::string& button) {
    std::optional<varne::Rect> at;
    for (const PaintOp& op : h.ops()) {
      if (op.kind == PaintOp::Kind::Text && op.text == button) at = op.rect;
    }
    ASSERT_TRUE(at) << button;
    const varne::Point c = menus_centre(*at);
    h.click(c.x, c.y);
    h.frames(2);
  };
  press("[cancel]");
  ASSERT_TRUE(h.view.bank_edit);
  EXPECT_FALSE(h.view.bank_edit->conflict);
  EXPECT_FALSE(h.view.bank_edit->fresh);
  EXPECT_TRUE(h.view.menu);
  EXPECT_EQ(read_file(store_file()), stored);

  // Enter alone raises the same conflict again, which shows that cancelling kept the typed number.
  h.key(varne::UiKey::Enter);
  h.frames(2);
  ASSERT_TRUE(h.view.bank_edit && h.view.bank_edit->conflict);
  press("[reassign]");
  EXPECT_FALSE(h.view.bank_edit);
  EXPECT_EQ(kits::bank_of(0), std::optional<std::uint8_t>(1));
  const kits::Store store = kits::load_store();
  EXPECT_EQ(store.banks.at(std::string(kits::kDemoKey)), 2);
}

// The box stands over the folder's other rows: a click inside it picks none of them.
TEST_F(FrameMenusTree, TheBankBoxKeepsItsClicksFromTheRowsBeneath) {
  fs::create_directories(home / "drums");
  kits::add(home / "drums");
  MenusHarness h;
  h.view.page = 1;
  h.frame();
  h.open(MenuKind::Kits{}, h.view.kits_anchor);
  menus_hover(h, "drums");
  menus_click(h, "[assign bank number]");
  ASSERT_TRUE(h.view.bank_edit);
  h.frames(2);
  const varne::Rect box = widgets::bank_box_rect(
      h.view.bank_edit->rect, {0.0f, 0.0f, theme::BASE_WIDTH, theme::BASE_HEIGHT});
  // Over the folder's remove row, just above the row that opened the box.
  const varne::Point inside{menus_centre(box).x, h.view.bank_edit->rect.y0 - 9.0f};
  // Without this check a point that missed the box would make the test meaningless. A click that
  // fell through to the remove row would open its confirmation, which is what the expectation on
  // confirm rules out.
  ASSERT_TRUE(box.contains(inside));
  h.click(inside.x, inside.y);
  h.frames(2);
  EXPECT_TRUE(h.view.bank_edit);
  EXPECT_FALSE(h.view.confirm);
  EXPECT_TRUE(h.view.menu);
}

TEST_F(FrameMenusTree, AFolderOutcomeReopensThePresetsOnItsRow) {
  // Twenty listed folders make the new one number 20, counting from 0, and make the list longer
  // than the 18 rows a tree shows, so its row can be seen only if the menu scrolls.
  for (int i = 0; i < 20; ++i) {
    const fs::path folder = home / ("set" + std::to_string(i));
    fs::create_directories(folder);
    ASSERT_TRUE(folders::add(folder));
  }
  const fs::path added = home / "fresh";
  fs::create_directories(added);
  MenusHarness h;
  h.frame();
  const varne::Rect anchor = h.view.presets_anchor;
  // The outcome alone adds the folder; the test never lists it itself. The next frame takes the
  // outcome, opens the menu at the status bar's anchor and uses up the reveal request, so both
  // reveal flags are clear afterwards.
  h.view.mailbox->publish({FileOutcome::PresetFolder{added}});
  h.frame();
  ASSERT_TRUE(h.view.menu);
  EXPECT_EQ(h.view.menu->anchor, anchor);
  const std::optional<std::size_t> row = presets::folder_row(20);
  ASSERT_TRUE(row);
  EXPECT_EQ(h.view.preset_row, row);
  EXPECT_FALSE(h.view.preset_reveal);
  EXPECT_FALSE(h.view.preset_reveal_hold);
  // The row is marked: drawn in the accent colour.
  const std::optional<varne::Rect> marked = menus_row(h, "fresh");
  ASSERT_TRUE(marked);
  bool accent = false;
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == "fresh") {
      accent = op.color == menu_accent(MenuKind::Presets{}, h.patch, h.view);
    }
  }
  EXPECT_TRUE(accent);
  const std::size_t top = presets::items(false).size();
  ASSERT_GT(top, 18u);
  std::optional<widgets::MenuPath> trail;
  float offset = -1.0f;
  // Trail and scroll offset live in the toolkit's memory, which can be reached only through the Ui
  // of a running frame.
  menus_read(h, [&](varne::Ui& ui) {
    trail = widgets::menu_trail(ui);
    offset = widgets::stored_tree_offset(ui, widgets::tree_scroll_id({}));
  });
  EXPECT_EQ(trail, std::optional<widgets::MenuPath>(widgets::MenuPath{*row}));
  EXPECT_NEAR(offset, widgets::reveal_offset(*row, top, 1.0f), 1e-3);
  EXPECT_GT(offset, 0.0f);
}

// A tree menu opened by its status bar button reads its folders again at each opening: a file
// copied into a listed folder while the program runs shows without a kit or preset step.
TEST_F(FrameMenusTree, OpeningFromTheStatusBarShowsFilesCopiedIntoAListedFolder) {
  struct Case {
    std::string name;
    std::size_t page;  // where the status bar's button opens this menu
    // A pointer to member, read only after a frame on the right page, because drawing the status
    // bar is what fills in the anchor.
    varne::Rect View::*button;
    std::function<void(const fs::path&)> list;
    std::string text;  // a file the menu lists
  };
  const std::optional<Sound> snare = Sound::from_json(presets::FACTORY_SOUNDS[12].text);
  ASSERT_TRUE(snare);
  const std::vector<Case> cases = {
      {"kits", 1, &View::kits_anchor, [](const fs::path& f) { kits::add(f); },
       Patch::to_json(kits::basics_patch(2))},
      {"presets", 0, &View::presets_anchor,
       [](const fs::path& f) { ASSERT_TRUE(folders::add(f)); }, Sound::to_json(*snare)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = home / ("music-" + c.name);
    write_file(folder / "My Kit.json", c.text);
    c.list(folder);
    MenusHarness h;
    h.view.page = c.page;
    h.frame();
    // The same button opens and closes the menu, so each call of rows_of_folder has a fresh
    // opening that must read the folder again.
    const auto press_button = [&] {
      const varne::Point at = menus_centre(h.view.*c.button);
      h.click(at.x, at.y);
      h.frames(3);
    };
    const auto rows_of_folder = [&] {
      press_button();
      EXPECT_TRUE(h.view.menu);
      menus_hover(h, folder.filename().string());
      std::vector<std::string> rows;
      // The result follows this fixed list and not the order on screen, so the comparisons below
      // tell which files show but nothing of how the menu sorts them.
      for (const char* label : {"My Kit", "Aaa Copy", "Dasher"}) {
        if (menus_row(h, label)) rows.push_back(label);
      }
      press_button();
      EXPECT_FALSE(h.view.menu);
      return rows;
    };
    EXPECT_EQ(rows_of_folder(), (std::vector<std::string>{"My Kit"}));
    fs::copy_file(folder / "My Kit.json", folder / "Aaa Copy.json");
    EXPECT_EQ(rows_of_folder(), (std::vector<std::string>{"My Kit", "Aaa Copy"}));
    write_file(folder / "Dasher.json", c.text);
    EXPECT_EQ(rows_of_folder(), (std::vector<std::string>{"My Kit", "Aaa Copy", "Dasher"}));
  }
}

// The files opened in one folder from now on, by name, as the kernel reports them.
class OpensIn {
 public:
  // Non-blocking, so that names() can empty the queue and return instead of waiting for an event
  // that should not come.
  explicit OpensIn(const fs::path& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, dir.c_str(), IN_OPEN), 0) << dir;
  }
  ~OpensIn() { close(fd_); }
  // Copying is barred because two owners would close the same descriptor.
  OpensIn(const OpensIn&) = delete;
  OpensIn& operator=(const OpensIn&) = delete;

  // Empties the queue, so each call returns only the opens since the one before. The loop ends
  // when a read yields nothing, which for an empty queue is -1.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // The kernel writes inotify_event records straight into these bytes, so they need that type's
    // alignment for the cast below.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event on the watched folder itself carries no name, so it is listed as an empty
        // string and still counts as an open.
        out.emplace_back(event->len ? event->name : "");
        // Records vary in size: the fixed header is followed by len bytes of padded name, and the
        // next record starts right after them.
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return out;
  }

 private:
  int fd_;
};

// An open tree menu draws the rows its opening read: the frames it stays open, hovered, and those
// of a bank box over it, read no settings file, which on a slow home would stall each frame.
TEST_F(FrameMenusTree, AnOpenTreeMenuReadsNoSettingsFileWhileItStaysOpen) {
  struct Case {
    std::string name;
    std::size_t page;
    varne::Rect View::*button;
    std::function<void(const fs::path&)> list;
    bool bank_box;
  };
  const std::vector<Case> cases = {
      {"kits", 1, &View::kits_anchor, [](const fs::path& f) { kits::add(f); }, false},
      {"kits, bank box", 1, &View::kits_anchor, [](const fs::path& f) { kits::add(f); }, true},
      {"presets", 0, &View::presets_anchor,
       [](const fs::path& f) { ASSERT_TRUE(folders::add(f)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = home / "drums";
    fs::create_directories(folder);
    c.list(folder);
    MenusHarness h;
    h.view.page = c.page;
    h.frame();
    const varne::Point button = menus_centre(h.view.*c.button);
    h.click(button.x, button.y);
    h.frames(3);
    ASSERT_TRUE(h.view.menu);
    // Starts watching only now, so the reads made by opening the menu, which are allowed, are not
    // counted.
    OpensIn opens(*support_dir());
    menus_hover(h, "drums");
    if (c.bank_box) {
      menus_click(h, "[assign bank number]");
      ASSERT_TRUE(h.view.bank_edit);
    }
    // Enough frames that a read made on each of them, or every few, would be caught.
    h.frames(20);
    EXPECT_TRUE(h.view.menu);
    EXPECT_EQ(opens.names(), std::vector<std::string>{});
    h.click(button.x, button.y);
    h.frames(2);
  }
}

// With 30 rows and 18 shown, at most 12 are scrolled away: 218.4 / 12 = 18.2 a row. Row 25 gives
// 163.8, nine rows, so rows 9 to 26 show; row 29 stops at the limit of twelve. Half the scale
// halves the offset, and a list that fits, or an empty one, stays at 0.
TEST(FrameMenusTreeRules, RevealOffsetsRowsAndFonts) {
  struct Reveal {
    std::size_t count;
    std::size_t row;
    float scale;
    float offset;
  };
  for (const Reveal& c : std::vector<Reveal>{{30, 25, 1.0f, 163.8f},
                                             {30, 3, 1.0f, 0.0f},
                                             {12, 11, 1.0f, 0.0f},
                                             {30, 25, 0.5f, 81.9f},
                                             {30, 29, 1.0f, 218.4f},
                                             {0, 0, 1.0f, 0.0f}}) {
    EXPECT_NEAR(widgets::reveal_offset(c.row, c.count, c.scale), c.offset, 1e-3)
        << c.count << " " << c.row << " " << c.scale;
  }
  struct Rows {
    std::size_t top;
    std::size_t shown;
  };
  // The row count is held between 10 and 18: 3 entries still get 10 rows, 14 get 14, and 40 get 18
  // and scroll.
  for (const Rows& c : std::vector<Rows>{{3, 10}, {10, 10}, {14, 14}, {18, 18}, {40, 18}}) {
    EXPECT_EQ(tree_rows(c.top).value, c.shown) << c.top;
  }
  struct Font {
    MenuKind kind;
    float size;
  };
  const std::vector<Font> fonts = {
      {MenuKind::Presets{}, 14},           {MenuKind::Kits{}, 14},
      {MenuKind::UiScale{}, 20},           {MenuKind::MidiDevice{}, 20},
      {MenuKind::RightChannel{}, 20},      {MenuKind::MacroCc{MacroRef::global(0)}, 15},
      {MenuKind::Glide{std::nullopt}, 15}, {MenuKind::Wave{0}, 20},
      {MenuKind::KeysPlay{}, 20},
  };
  for (const Font& c : fonts) EXPECT_EQ(menu_font(c.kind).value, c.size) << c.kind.which.index();
}

TEST(FrameMenusTreeRules, AccentFollowsTheMenusOwner) {
  Patch kit = Patch::initial();
  for (std::size_t s = 0; s < kSounds; ++s) {
    // Gives each pad its own red, 5, 15, 25 and so on, so the colour a menu returns tells which
    // pad it took it from.
    kit.sounds[s].color = Rgb{static_cast<std::uint8_t>(10 * s + 5), 0, 0};
  }
  auto red = [](std::size_t s) {
    return varne::Color32::rgb(static_cast<std::uint8_t>(10 * s + 5), 0, 0);
  };
  View view;
  view.pad = 3;
  struct Case {
    MenuKind kind;
    std::size_t page;
    varne::Color32 want;
  };
  // A menu opened for a pad takes that pad's colour, whatever the selection, and one for a global
  // macro takes the text colour. Wave belongs to the selected pad 3, red 35. On page 1 the scale
  // menu takes pad 0's, red 5. Glide 7 names no pad and falls back to the selected one.
  const std::vector<Case> cases = {
      {MenuKind::Glide{4}, 0, red(4)},
      {MenuKind::Glide{std::nullopt}, 0, theme::TEXT},
      {MenuKind::MacroCc{MacroRef::of_sound(5, 1)}, 1, red(5)},
      {MenuKind::MacroCc{MacroRef::global(9)}, 0, theme::TEXT},
      {MenuKind::Wave{0}, 0, red(3)},
      {MenuKind::UiScale{}, 1, red(0)},
      {MenuKind::Glide{7}, 0, red(3)},
  };
  for (const Case& c : cases) {
    view.page = c.page;
    EXPECT_EQ(menu_accent(c.kind, kit, view), c.want) << c.kind.which.index();
  }
}

}  // namespace
}  // namespace dobrix
