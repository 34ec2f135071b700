/*
 * Tests listing, loading, stepping through and saving presets, and loading state files, against a
 * stub plug-in and real files in a temporary folder. The fixture places factory presets there as
 * files and saves user presets through the controller, which shares the stub's runtime lock. Most
 * checks follow one path: set the gain, save or load, then compare the live gain, the current
 * preset's URI and the exact text on stderr. The fixture redirects the home folder before anything
 * looks up the user's preset folder.
 */
#include "framework/standalone/presets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/mint_uuid.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_paths.h"
#include "framework/core/state_envelope.h"
#include "framework/core/static_shell.h"
#include "framework/core/tests/stub_logic.h"
#include "framework/standalone/state.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/home_dir.h"
#include "framework/utils/testing/fake_save_dialog.h"
#include "framework/utils/testing/program_stand_in.h"

namespace dobrix::varne_standalone::presets {
namespace {

namespace fs = std::filesystem;
using Shell = varne::StaticShell<varne::stub::StubLogic, varne::stub::RecordingParams>;
using Bytes = std::vector<std::uint8_t>;
using varne::stub::RecordingParams;

// Marks a state as belonging to the stub plug-in. A state written with another hash is refused on
// loading.
const std::uint64_t kStubHash = varne::fnv1a64("test.stub");

Bytes envelope(double gain, Bytes custom = {'k', 'i', 't'}, std::uint64_t hash = kStubHash) {
  // The ids and values are parallel arrays: the first value belongs to the first id, so both must
  // have the same length.
  const std::uint32_t ids[] = {RecordingParams::kGain};
  const double values[] = {gain};
  return varne::serialize_state(hash, ids, values, custom, {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
  // An ofstream creates the file but not its folders, so these have to exist before it is opened.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A temporary home folder, a factory folder for "--presets-dir", a stub runtime behind its lock
// and a controller with a fake save dialog.
class StandalonePresets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test programs running side by side out of each other's
    // folders. Whatever an earlier run left under the same name is removed first.
    root_ = fs::temp_directory_path() /
            ("dobrix-presets-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    factory_ = root_ / "factory";
    fs::create_directories(root_ / "home");
    fs::create_directories(factory_);
    // Has to come before the user folder is looked up below, or the tests would work in the real
    // home folder.
    varne::set_home_for_tests((root_ / "home").string());
    auto shell = Shell::create();
    // Taken before ownership moves into the lock. The pointer stays usable for as long as lock_
    // keeps the runtime, and it reaches the stub without locking.
    shell_ = shell.get();
    lock_ = std::make_shared<RuntimeLock>(std::unique_ptr<varne::PluginRuntime>(std::move(shell)));
    controller_ = PresetController::create(lock_, factory_, dialog_);
    user_root_ = *varne::user_preset_root("Stubworks", "Stub", std::nullopt);
  }
  // Runs even when an assertion ends a test early, so the verbose flag and the redirected home
  // folder do not leak into the next test.
  void TearDown() override {
    cli::set_verbose(false);
    varne::clear_home_for_tests();
    fs::remove_all(root_);
  }

  // Writes the file directly, without the controller. The file name and the preset's own name are
  // separate, which lets two files carry the same name.
  void factory_preset(const std::string& file, const std::string& name, double gain) {
    varne::PresetMeta meta;
    meta.uuid = varne::mint_uuid();
    meta.name = name;
    write_file(factory_ / file, varne::write_preset_file(meta, envelope(gain)));
  }

  std::string user_preset(const std::string& name, const std::string& category, double gain) {
    // Saving takes the values from the live plug-in, so the gain is set first. It stays at that
    // value afterwards.
    shell_->params()->set_plain(RecordingParams::kGain, gain);
    varne::PresetMeta meta;
    meta.name = name;
    meta.category = category;
    return controller_->save_to_library(meta).value();
  }

  double gain() const { return *shell_->params()->get_plain(RecordingParams::kGain); }

  fs::path root_;
  fs::path factory_;
  fs::path user_root_;
  Shell* shell_ = nullptr;
  std::shared_ptr<RuntimeLock> lock_;
  std::shared_ptr<varne::testing::FakeSaveDialog> dialog_ =
      std::make_shared<varne::testing::FakeSaveDialog>();
  std::shared_ptr<PresetController> controller_;
};

TEST_F(StandalonePresets, EmptyLibraryPrintsWhereUserPresetsWouldLive) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  print_list(shell_->info(), factory_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "no presets for Stub\n(user presets would live in " + user_root_.string() + ")\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  // With no home folder there is no user folder to name, so the hint's second line disappears.
  varne::set_home_for_tests(std::nullopt);
  ::testing::internal::CaptureStderr();
  print_list(shell_->info(), factory_);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no presets for Stub\n");
}

TEST_F(StandalonePresets, ListsSavedPresetsPaddedAndUncut) {
  user_preset("Alpha", "Drums", 0.2);
  user_preset("A much longer name", "Percussion loops", 0.3);
  factory_preset("f.varnepreset", "Init", 0.5);
  ::testing::internal::CaptureStdout();
  // Short categories are padded so that names line up. "Percussion loops" is longer than the
  // column, so it is printed whole and pushes its name two places to the right; "-" stands for no
  // category.
  print_list(shell_->info(), factory_);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "factory  -              Init\n"
            "user     Drums          Alpha\n"
            "user     Percussion loops A much longer name\n");
  const std::vector<PresetMenuEntry> entries = controller_->list_entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].label, "Init");
  EXPECT_FALSE(entries[0].editable);
  // The label joins category and name, and is the name alone where there is no category, as with
  // "Init". Only the user's presets are editable.
  EXPECT_EQ(entries[1].label, "Drums / Alpha");
  EXPECT_TRUE(entries[1].editable);
}

TEST_F(StandalonePresets, StepWrapsBothWays) {
  factory_preset("a.varnepreset", "A", 0.1);
  factory_preset("b.varnepreset", "B", 0.2);
  factory_preset("c.varnepreset", "C", 0.3);
  const std::vector<PresetMenuEntry> entries = controller_->list_entries();
  ASSERT_EQ(entries.size(), 3u);
  struct Case {
    std::int32_t direction;
    std::size_t entry;
    double gain;
  };
  // No current preset: -1 loads the last; then around the ends both ways.
  const std::vector<Case> steps = {{-1, 2, 0.3}, {+1, 0, 0.1}, {-1, 2, 0.3},
                                   {-1, 1, 0.2}, {+1, 2, 0.3}, {+1, 0, 0.1}};
  // Every step starts from the preset the step before it loaded, so the cases depend on their
  // order. With three entries, +1 from entry 2 leads to 0 and -1 from entry 0 leads to 2.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    controller_->step(steps[i].direction);
    EXPECT_EQ(controller_->current_uri(), entries[steps[i].entry].uri) << "step " << i;
    EXPECT_DOUBLE_EQ(gain(), steps[i].gain) << "step " << i;
  }
}

TEST_F(StandalonePresets, SaveTitleAndTargetFollowTheCurrentPreset) {
  factory_preset("a.varnepreset", "A", 0.1);
  EXPECT_EQ(controller_->current_uri(), std::nullopt);
  EXPECT_EQ(controller_->save_menu_title(), "Save Preset");

  controller_->load_by_label("A");
  ASSERT_TRUE(controller_->current_uri());
  EXPECT_EQ(controller_->save_menu_title(), "Save Preset");
  controller_->save();  // a factory preset is never overwritten: the dialog asks
  ASSERT_EQ(dialog_->requests.size(), 1u);
  EXPECT_EQ(dialog_->requests[0],
            (varne::SaveRequest{"Save preset for Stub", "varne preset", "varnepreset",
                                "Preset.varnepreset", user_root_}));
  // The folder named in the request has to exist by now, although no user preset has been saved
  // yet.
  EXPECT_TRUE(fs::is_directory(user_root_));

  user_preset("Kick: Hard", "", 0.7);
  controller_->load_by_label("Kick: Hard");
  EXPECT_EQ(controller_->current_editable(), "Kick: Hard");
  // The colon in the name becomes "-" in the file name, and the title shows the file name. The
  // label used for loading keeps the colon.
  EXPECT_EQ(controller_->save_menu_title(), "Save Preset (Kick- Hard.varnepreset)");
  const auto current = controller_->current_uri();
  shell_->params()->set_plain(RecordingParams::kGain, 0.9);
  controller_->save();  // overwrites in place
  EXPECT_EQ(dialog_->requests.size(), 1u);
  EXPECT_EQ(controller_->current_uri(), current);
  // Moves the live gain away from 0.9, so that the value can only come back from the overwritten
  // file.
  shell_->params()->set_plain(RecordingParams::kGain, 0.0);
  controller_->load_by_label("Kick: Hard");
  EXPECT_DOUBLE_EQ(gain(), 0.9);

  // Deletes the preset files while the controller still holds one of them as current. Both the
  // title and save() must notice that the file is gone.
  for (const auto& entry : fs::recursive_directory_iterator(user_root_)) {
    if (entry.is_regular_file()) fs::remove(entry.path());
  }
  EXPECT_EQ(controller_->save_menu_title(), "Save Preset");
  controller_->save();  // its file is gone: the dialog asks
  EXPECT_EQ(dialog_->requests.size(), 2u);
}

TEST_F(StandalonePresets, SaveAsWritesTheChosenFile) {
  shell_->params()->set_plain(RecordingParams::kGain, 0.25);
  dialog_->answer = user_root_ / "Snare.varnepreset";
  ::testing::internal::CaptureStderr();
  controller_->save_as();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Saved preset: " + dialog_->answer->string() + "\n");
  const std::vector<PresetMenuEntry> entries = controller_->list_entries();
  ASSERT_EQ(entries.size(), 1u);
  // The preset's name comes from the chosen file name without its extension.
  EXPECT_EQ(entries[0].name, "Snare");
  EXPECT_EQ(controller_->current_uri(), entries[0].uri);

  // Outside the library: written, but not current.
  dialog_->answer = root_ / "Elsewhere.varnepreset";
  ::testing::internal::CaptureStderr();
  controller_->save_as();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(root_ / "Elsewhere.varnepreset"));
  EXPECT_EQ(controller_->current_uri(), entries[0].uri);

  dialog_->answer = root_ / "missing-folder" / "X.varnepreset";
  ::testing::internal::CaptureStderr();
  // The dialog does give an answer, but its folder does not exist, so the write fails and no
  // result is returned.
  EXPECT_EQ(controller_->save_with_dialog(), std::nullopt);
  // rfind with position 0 yields 0 only when the text starts with the given words. The reason that
  // follows is left unchecked.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                "failed to write " + dialog_->answer->string() + ": ", 0),
            0u);
}

// The system's save dialog (zenity, a stand-in here) keeps a typed name as it is: the preset is
// saved under the extension and listed. A name that is not UTF-8 is listed with U+FFFD in place
// of its bad bytes.
TEST_F(StandalonePresets, SaveDialogNamesBecomeListedPresets) {
  varne::testing::ProgramStandIn zenity(root_, "zenity");
  auto controller =
      PresetController::create(lock_, factory_, std::make_shared<varne::ZenitySaveDialog>());
  struct Case {
    std::string typed;
    std::string file;
    std::string listed;
  };
  // The extension is added where it is missing and not doubled where it was typed. The byte E9
  // alone is not valid UTF-8: the file name keeps it, while the listed name shows EF BF BD, the
  // encoding of U+FFFD.
  const std::vector<Case> cases = {
      {"MyKick", "MyKick.varnepreset", "MyKick"},
      {"A.varnepreset", "A.varnepreset", "A"},
      {"Caf\xE9", "Caf\xE9.varnepreset", "Caf\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Prints the chosen path and exits with 0, the way zenity reports a selection. The path is an
    // argument to printf and not its format, so a percent sign in it would be printed as it is.
    zenity.script("printf '%s\\n' '" + (user_root_ / c.typed).string() + "'; exit 0");
    ::testing::internal::CaptureStderr();
    controller->save_as();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Saved preset: " + (user_root_ / c.file).string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(user_root_ / c.file)) << c.file;
    const std::vector<PresetMenuEntry> entries = controller->list_entries();
    // Searched by name because the library gains an entry with each case, so the position of the
    // new one is not fixed.
    const auto listed = std::find_if(entries.begin(), entries.end(),
                                     [&](const PresetMenuEntry& e) { return e.name == c.listed; });
    ASSERT_NE(listed, entries.end()) << c.listed;
    EXPECT_EQ(controller->current_uri(), listed->uri);
  }
  EXPECT_EQ(controller->list_entries().size(), cases.size());
}

TEST_F(StandalonePresets, DuplicateLabelsLoadTheFirst) {
  factory_preset("a.varnepreset", "Dup", 0.1);
  factory_preset("b.varnepreset", "Dup", 0.9);
  const std::vector<PresetMenuEntry> entries = controller_->list_entries();
  ASSERT_EQ(entries.size(), 2u);
  controller_->load_by_label("Dup");
  EXPECT_EQ(controller_->current_uri(), entries[0].uri);
  // Remembers the gain instead of expecting 0.1, so the test does not rely on which of the two
  // files is listed first.
  const double first = gain();
  // The shared label always leads to the first entry, but stepping goes by position and reaches
  // the second. The unknown label below must then leave that one current.
  controller_->step(+1);
  EXPECT_NE(gain(), first);
  controller_->load_by_label("no such label");
  EXPECT_EQ(controller_->current_uri(), entries[1].uri);
}

TEST_F(StandalonePresets, ApplySelectedOrderAndMessages) {
  factory_preset("a.varnepreset", "A", 0.1);
  const varne::PresetStore library = store(shell_->info(), factory_);
  shell_->logic().load_error = varne::StateLoadError::malformed("stub kit");
  // Drops the calls logged during setup, so that the order checked below is that of this one load.
  varne::stub::call_log().clear();
  cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(apply_selected(library, *shell_, "A"));  // the rejected blob is ignored quietly
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "loaded preset \"A\" (factory)\n");
  EXPECT_DOUBLE_EQ(gain(), 0.1);

  std::vector<std::string> calls = varne::stub::call_log();
  // This call is taken out of the comparison, so its place in the order is not checked.
  std::erase(calls, "logic.state_changed");
  // restore_values snaps the smoothers itself; the order around it is what counts.
  std::vector<std::string> outer;
  // Compares with the unfiltered list. In a run of restore_values, snap_smoothers, snap_smoothers
  // only the first snap directly follows the restore and is dropped; the second belongs to the
  // outer sequence and stays.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const bool inner_snap =
        calls[i] == "params.snap_smoothers" && i > 0 && calls[i - 1] == "params.restore_values";
    if (!inner_snap) outer.push_back(calls[i]);
  }
  EXPECT_EQ(outer, (std::vector<std::string>{"params.restore_values", "params.load_persist",
                                             "params.snap_smoothers", "params.restore_values",
                                             "params.snap_smoothers", "logic.load_state",
                                             "logic.finish_restore"}));

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(apply_selected(library, *shell_, "x"));
  // The quotes typed in the name come out escaped in the message, so the end of the quoted name
  // stays clear.
  EXPECT_FALSE(apply_selected(library, *shell_, "say \"hi\""));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "no preset matching \"x\"\nno preset matching \"say \\\"hi\\\"\"\n");

  // A missing "--presets-dir" folder falls back without a word.
  ::testing::internal::CaptureStderr();
  // Preset "A" exists only in factory_, so a search that uses another folder cannot find it.
  EXPECT_FALSE(apply_on_launch(root_ / "missing", *shell_, "A"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no preset matching \"A\"\n");
}

TEST_F(StandalonePresets, StateFileOutcomes) {
  const fs::path other = root_ / "other.state";
  // Well formed apart from its owner: only the hash differs, so the refusal comes from the plug-in
  // check. The gain stays at 0.5 instead of taking the file's 0.9.
  write_file(other, envelope(0.9, {'k'}, varne::fnv1a64("another.plugin")));
  ::testing::internal::CaptureStderr();
  state::load_into(*shell_, other);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            other.string() +
                " doesn't look like a state file for Stub (wrong magic / version / plugin ID)\n");
  EXPECT_DOUBLE_EQ(gain(), 0.5);

  // The values stay when the plug-in rejects its blob.
  const fs::path rejected = root_ / "rejected.state";
  write_file(rejected, envelope(0.8));
  shell_->logic().load_error = varne::StateLoadError::malformed("stub kit");
  ::testing::internal::CaptureStderr();
  // Parameter values and the plug-in's extra bytes are handled separately: the gain becomes 0.8
  // although the bytes are rejected, and the message tells the user so.
  state::load_into(*shell_, rejected);
  EXPECT_EQ(
      ::testing::internal::GetCapturedStderr(),
      rejected.string() +
          " parsed but Stub's load_state rejected the extra bytes: malformed state: stub kit\n");
  EXPECT_DOUBLE_EQ(gain(), 0.8);

  shell_->logic().load_error = std::nullopt;
  const fs::path preset = root_ / "p.varnepreset";
  // A preset file holds a state envelope together with its description, and load_into() accepts it
  // like a plain state file.
  write_file(preset, varne::write_preset_file({.uuid = "u", .name = "P"}, envelope(0.3)));
  cli::set_verbose(true);
  ::testing::internal::CaptureStderr();
  state::load_into(*shell_, preset);
  // Fails after a successful load, so the gain checked below must still be 0.3.
  state::load_into(*shell_, root_ / "missing.state");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "loaded state from " + preset.string() + "\nfailed to read state " +
                (root_ / "missing.state").string() + ": No such file or directory\n");
  EXPECT_DOUBLE_EQ(gain(), 0.3);
}

TEST_F(StandalonePresets, PoisonedRuntimeLockRefusesLoads) {
  factory_preset("a.varnepreset", "A", 0.1);
  try {
    auto guard = lock_->lock();
    // Thrown while the guard is alive, so unwinding releases the lock in the middle of an
    // exception. That is what marks it as poisoned.
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(lock_->poisoned());
  EXPECT_EQ(lock_->try_lock().status(), varne::LockStatus::Poisoned);
  ::testing::internal::CaptureStderr();
  controller_->load_by_label("A");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "could not lock plugin to load preset\n");
  EXPECT_EQ(controller_->current_uri(), std::nullopt);
  // Saving gives up before asking for a file name, as the empty request list shows, so the user is
  // not asked about a preset that cannot be written.
  EXPECT_EQ(controller_->save_with_dialog(), std::nullopt);
  EXPECT_TRUE(dialog_->requests.empty());
}

}  // namespace
}  // namespace dobrix::varne_standalone::presets
