#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_window_handler.h"
#include "framework/utils/replace_file.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/testing/dialogs_home.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/library_steps/kit_step.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

using testing::FrameHarness;
using varne::PaintOp;

using FrameDialogs = files::testing::DialogsHome;

std::optional<PaintOp> frame_dialogs_text(const FrameHarness& h, const std::string& text) {
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text == text) return op;
  }
  return std::nullopt;
}

bool frame_dialogs_shows(const FrameHarness& h, const std::string& part) {
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text.find(part) != std::string::npos) return true;
  }
  return false;
}

// Clicks the button of that text, as drawn in the last frame, and runs the frame that answers.
void frame_dialogs_click(FrameHarness& h, const std::string& text) {
  const std::optional<PaintOp> op = frame_dialogs_text(h, text);
  ASSERT_TRUE(op) << text;
  h.click((op->rect.x0 + op->rect.x1) * 0.5f, (op->rect.y0 + op->rect.y1) * 0.5f);
  h.frames(2);
}

// Presses Escape and runs the frames that take its press and its release.
void frame_dialogs_escape(FrameHarness& h) {
  h.key(varne::UiKey::Escape);
  h.frames(2);
}

// An editor frame whose host leaves the kit's values alone, so a test's kit stays as set.
struct FrameDialogsHarness : FrameHarness {
  FrameDialogsHarness() : FrameHarness(1.0f, show) { recording()->automate = false; }
};

std::shared_ptr<const Sample> frame_dialogs_sample(std::size_t frames, std::string path,
                                                   float rate = 1000.0f) {
  return std::make_shared<const Sample>("s.wav", std::move(path), rate,
                                        std::vector<float>(frames, 0.1f));
}

// Runs frames until the kit holds that sample's frame count at (slot, osc), at most 10 s.
bool frame_dialogs_wait_installed(FrameHarness& h, std::size_t slot, std::size_t osc,
                                  std::size_t frames) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    h.frame();
    const auto& sample = h.patch.sounds[slot].osc[osc].sample;
    if (sample && sample->frames.size() == frames) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST_F(FrameDialogs, OutcomesApplyOneAFrameAndKeepTheFilesOwnColour) {
  FrameDialogsHarness h;
  h.frame();
  Sound first = Patch::initial().sounds[4];
  first.color = Rgb{1, 2, 3};
  Sound second = first;
  second.color = Rgb{4, 5, 6};
  const std::uint64_t revision = h.view.revision;
  h.view.preset_refs[2] = 7;
  h.view.mailbox->publish({FileOutcome::Sound{first, 2}});
  h.view.mailbox->publish({FileOutcome::Sound{second, 3}});
  h.frame();
  EXPECT_EQ(h.patch.sounds[2].color, (Rgb{1, 2, 3}));
  EXPECT_NE(h.patch.sounds[3].color, (Rgb{4, 5, 6}));
  EXPECT_EQ(h.view.preset_refs[2], std::nullopt);
  EXPECT_EQ(h.view.revision, revision + 1);
  h.frame();
  EXPECT_EQ(h.patch.sounds[3].color, (Rgb{4, 5, 6}));

  Patch kit = Patch::initial();
  kit.midi_channel = 9;
  h.view.kit_index = 3;
  h.view.mailbox->publish({FileOutcome::Kit{kit}});
  h.frame();
  EXPECT_EQ(h.recording()->calls_of("set_midi_channel"),
            (std::vector<testing::HostCall>{{"set_midi_channel", std::nullopt, {9.0}}}));
  EXPECT_EQ(h.view.kit_index, std::nullopt);
  EXPECT_EQ(h.patch.midi_channel, 9);

  // Outside the pads and oscillators: dropped.
  h.view.mailbox->publish({FileOutcome::WavLoaded{frame_dialogs_sample(10, "/x.wav"), 6, 0}});
  h.view.mailbox->publish({FileOutcome::WavFailed{0, 4}});
  h.frames(2);
  EXPECT_FALSE(h.view.refusal);
}

TEST_F(FrameDialogs, LongWavsAskFirstAndStaleConfirmationsAreDropped) {
  FrameDialogsHarness h;
  h.frame();
  // Exactly five seconds: installed at once.
  h.view.mailbox->publish({FileOutcome::WavLoaded{frame_dialogs_sample(5000, "/five.wav"), 1, 0}});
  h.frame();
  ASSERT_TRUE(h.patch.sounds[1].osc[0].sample);
  EXPECT_EQ(h.patch.sounds[1].osc[0].sample->frames.size(), 5000u);
  EXPECT_EQ(h.patch.sounds[1].osc[0].wave, Wave::Wav);

  // An unread long file: "[load]" reads it with a new request number.
  const auto path = home / "long.wav";
  files::testing::write_bytes(path, files::testing::mono_wav(5010, 1000));
  h.view.mailbox->publish({FileOutcome::LongWav{"long.wav", path, 0, 2, 5.01f}});
  h.frame();
  ASSERT_TRUE(h.view.confirm);
  h.frame();
  EXPECT_TRUE(frame_dialogs_shows(h, "The selected file is 5.0 seconds long"));
  const std::uint64_t revision = h.view.revision;
  frame_dialogs_click(h, "[load]");
  EXPECT_EQ(h.view.revision, revision + 1);
  // The answer's frame starts the read; its outcome is taken from the next frame on.
  EXPECT_TRUE(h.view.sample_loading);
  EXPECT_TRUE(h.view.confirm);
  ASSERT_TRUE(frame_dialogs_wait_installed(h, 0, 2, 5010));
  EXPECT_FALSE(h.view.sample_loading);
  EXPECT_FALSE(h.view.confirm);

  // While a load runs, the question gives way to a note.
  h.view.confirm = OpenConfirm{ConfirmKind::LongWav{0, 2, 5.01f}, {400, 400, 500, 420}};
  h.view.sample_loading = true;
  h.frame();
  EXPECT_TRUE(frame_dialogs_shows(h, "Loading the sample"));
  EXPECT_FALSE(frame_dialogs_shows(h, "The selected file is"));
  h.view.sample_loading = false;
  h.view.clear_confirm();

  // A decoded long sample with a file: "[load]" installs it at once.
  h.view.mailbox->publish({FileOutcome::WavLoaded{frame_dialogs_sample(5010, "/l.wav"), 3, 1}});
  h.frames(2);
  EXPECT_TRUE(frame_dialogs_shows(h, "The selected file is 5.0 seconds long"));
  frame_dialogs_click(h, "[load]");
  ASSERT_TRUE(h.patch.sounds[3].osc[1].sample);
  EXPECT_EQ(h.patch.sounds[3].osc[1].sample->frames.size(), 5010u);
  EXPECT_FALSE(h.view.confirm);

  // A confirmation for an older request number.
  h.view.mailbox->publish(
      {FileOutcome::WavConfirmed{frame_dialogs_sample(7, "/old.wav"), 5, 0, h.view.revision - 1}});
  h.frame();
  EXPECT_FALSE(h.patch.sounds[5].osc[0].sample && h.patch.sounds[5].osc[0].sample->frames.size() == 7);
}

TEST_F(FrameDialogs, SamplesWithoutAFileAskToBeStored) {
  FrameDialogsHarness h;
  h.frame();
  h.view.mailbox->publish({FileOutcome::WavLoaded{frame_dialogs_sample(10, ""), 2, 1}});
  h.frame();
  ASSERT_TRUE(h.view.store_prompt);
  EXPECT_FALSE(h.view.store_prompt->from_scan);
  h.frame();
  frame_dialogs_click(h, "[cancel loading]");
  EXPECT_FALSE(h.view.store_prompt);

  // One found in the kit: cancelling removes it from its oscillator.
  h.patch.sounds[4].osc[3].wave = Wave::Wav;
  h.patch.sounds[4].osc[3].sample = frame_dialogs_sample(10, "");
  h.frames(2);
  ASSERT_TRUE(h.view.store_prompt);
  EXPECT_TRUE(h.view.store_prompt->from_scan);
  frame_dialogs_click(h, "[cancel loading]");
  EXPECT_FALSE(h.patch.sounds[4].osc[3].sample);
  EXPECT_FALSE(h.view.store_prompt);

  // A fresh load takes the place of the prompt of a sample already in that oscillator: cancelling
  // it drops the load and keeps the sample that was there.
  const auto kept = frame_dialogs_sample(11, "");
  h.patch.sounds[4].osc[3].sample = kept;
  h.frames(2);
  ASSERT_TRUE(h.view.store_prompt);
  h.view.mailbox->publish({FileOutcome::WavLoaded{frame_dialogs_sample(20, ""), 4, 3}});
  h.frame();
  ASSERT_TRUE(h.view.store_prompt);
  EXPECT_EQ(h.view.store_prompt->sample->frames.size(), 20u);
  EXPECT_FALSE(h.view.store_prompt->from_scan);
  h.frame();
  frame_dialogs_click(h, "[cancel loading]");
  EXPECT_EQ(h.patch.sounds[4].osc[3].sample, kept);
}

TEST_F(FrameDialogs, EscapeClosesTheTopPopoverAndNothingWhileTyping) {
  FrameDialogsHarness h;
  h.frame();
  h.view.about_open = true;
  h.view.confirm = OpenConfirm{ConfirmKind::LoadSound{0}, {400, 400, 500, 420}};
  h.frame();
  frame_dialogs_escape(h);
  EXPECT_FALSE(h.view.about_open);
  EXPECT_TRUE(h.view.confirm);
  frame_dialogs_escape(h);
  EXPECT_FALSE(h.view.confirm);

  h.view.about_open = true;
  h.frame();
  h.view.typing = varne::WidgetId::of("frame-dialogs-typing");
  frame_dialogs_escape(h);
  EXPECT_TRUE(h.view.about_open);
}

TEST_F(FrameDialogs, OnlyTheFirstFileDroppedOnASelectorLoads) {
  FrameDialogsHarness h;
  const auto a = home / "a.wav";
  const auto b = home / "b.wav";
  files::testing::write_bytes(a, files::testing::mono_wav(100));
  files::testing::write_bytes(b, files::testing::mono_wav(200));
  h.view.pad = 1;
  h.frame();
  // Selector 2 spans x 92..182 and y 204..230.
  h.move(92.0f, 204.0f);
  h.frame();
  h.drop_files({a, b});
  h.frame();
  ASSERT_TRUE(frame_dialogs_wait_installed(h, 1, 2, 100));
  EXPECT_FALSE(files::take_outcome(*h.view.mailbox));

  // Between selectors 0 and 1.
  h.move(120.0f, 162.0f);
  h.frame();
  h.drop_files({b});
  h.frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(files::take_outcome(*h.view.mailbox));

  // On the "Mix & perform" page a hovered file is refused, without a card.
  h.view.page = 1;
  h.move(120.0f, 210.0f);
  h.hover_files({{a, "audio/wav"}});
  h.frame();
  const auto* refused = h.ui().context().get_temp<std::filesystem::path>(
      varne::memory_id(varne::kRefuseDropKey));
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, a);
  EXPECT_FALSE(frame_dialogs_shows(h, "a.wav"));
}

TEST_F(FrameDialogs, ASkippedMissingRowStaysHiddenUntilAKitLoad) {
  FrameDialogsHarness h;
  auto missing = std::make_shared<const Sample>("kick.wav", "/nonexistent/kick.wav", 0.0f,
                                                std::vector<float>{});
  h.patch.sounds[0].osc[0].wave = Wave::Wav;
  h.patch.sounds[0].osc[0].sample = missing;
  h.frames(2);
  ASSERT_EQ(h.view.missing_rows.size(), 1u);
  frame_dialogs_click(h, "[skip]");
  EXPECT_TRUE(h.view.missing_rows.empty());
  // Another sample going missing keeps the skip.
  h.patch.sounds[1].osc[1].wave = Wave::Wav;
  h.patch.sounds[1].osc[1].sample = std::make_shared<const Sample>(
      "hat.wav", "/nonexistent/hat.wav", 0.0f, std::vector<float>{});
  h.frames(2);
  ASSERT_EQ(h.view.missing_rows.size(), 1u);
  EXPECT_EQ(h.view.missing_rows[0].path, "/nonexistent/hat.wav");

  h.view.mailbox->publish({FileOutcome::Kit{h.patch}});
  h.frames(2);
  EXPECT_EQ(h.view.missing_rows.size(), 2u);
}

// Bytes this process has read through read calls so far.
std::uint64_t frame_dialogs_bytes_read() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A kit names a large file that does not decode: the frames read it once, and again only once
// it changed.
TEST_F(FrameDialogs, AFileThatDoesNotLoadIsReadAgainOnlyOnceItChanged) {
  const auto path = home / "big.wav";
  // 8-bit PCM: refused, but only once the whole file has been read.
  files::testing::write_bytes(
      path, files::testing::wav_bytes(files::testing::wav_shape(1, 1, 44100, 8, 8'000'000)));
  FrameDialogsHarness h;
  h.patch.sounds[1].osc[2].wave = Wave::Wav;
  h.patch.sounds[1].osc[2].sample =
      std::make_shared<const Sample>("big.wav", path.string(), 0.0f, std::vector<float>{});
  const std::uint64_t before = frame_dialogs_bytes_read();
  h.frames(6);
  const std::uint64_t read = frame_dialogs_bytes_read() - before;
  EXPECT_GE(read, 8'000'000u);
  EXPECT_LT(read, 16'000'000u);
  EXPECT_TRUE(h.patch.sounds[1].osc[2].sample->frames.empty());

  files::testing::write_bytes(path, files::testing::mono_wav(300));
  h.frame();
  EXPECT_EQ(h.patch.sounds[1].osc[2].sample->frames.size(), 300u);
}

// A save that fails says so over the button that started it, until "[ok]": it names the file
// that could not be written, shortened in the middle to fit the window.
TEST_F(FrameDialogs, AFailedSaveShowsItsFileAndReason) {
  const auto folder = home / "full";
  std::filesystem::create_directories(folder);
  varne::set_replace_file_fault_for_tests(0);
  FrameDialogsHarness h;
  h.patch.sounds[0].osc[0].wave = Wave::Wav;
  const std::string stem(200, 'k');
  h.patch.sounds[0].osc[0].sample = std::make_shared<const Sample>(
      stem + ".wav", "/elsewhere/" + stem + ".wav", 1000.0f, std::vector<float>(10, 0.1f));
  h.frame();
  fake->answer(folder / "my sound-dbz.json");
  const std::optional<PaintOp> button = frame_dialogs_text(h, "[save sound]");
  ASSERT_TRUE(button);
  ::testing::internal::CaptureStderr();
  frame_dialogs_click(h, "[save sound]");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!h.view.refusal && std::chrono::steady_clock::now() < end) h.frame();
  const std::string err = ::testing::internal::GetCapturedStderr();
  varne::set_replace_file_fault_for_tests(std::nullopt);
  ASSERT_TRUE(h.view.refusal);
  const std::string file = stem + "-sound1-osc1.wav";
  EXPECT_EQ(err, "dobrix: could not save " + (folder / file).string() + ": Input/output error\n");
  h.frame();
  std::optional<PaintOp> first;
  for (const PaintOp& op : h.ops()) {
    if (op.kind == PaintOp::Kind::Text && op.text.starts_with("could not save ")) first = op;
  }
  const std::optional<PaintOp> second = frame_dialogs_text(h, "Input/output error");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(first->text.ends_with("-sound1-osc1.wav")) << first->text;
  EXPECT_NE(first->text.find("..."), std::string::npos) << first->text;
  EXPECT_GE(first->rect.x0, 0.0f);
  EXPECT_LE(first->rect.x1, theme::BASE_WIDTH);
  EXPECT_LT(first->rect.y1, second->rect.y1);
  EXPECT_LT(second->rect.y1, button->rect.y0);  // above the button
  EXPECT_FALSE(frame_dialogs_shows(h, "not a supported WAV"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  frame_dialogs_click(h, "[ok]");
  EXPECT_FALSE(h.view.refusal);
  h.frame();
  EXPECT_FALSE(frame_dialogs_text(h, "Input/output error"));
}

// A sound saved into a listed preset folder is among the presets as soon as the save is done,
// for the menu and the preset steps alike.
TEST_F(FrameDialogs, ASoundSavedIntoAListedFolderIsAPresetAtOnce) {
  const auto listed = home / "sounds";
  std::filesystem::create_directories(listed / "snares");
  ASSERT_TRUE(folders::add(listed));
  FrameDialogsHarness h;
  h.frame();
  const auto steps_of = [](const std::filesystem::path& file) {
    for (const presets::Step& step : presets::steps()) {
      if (step.kind == presets::Step::Kind::File && step.path == file) return true;
    }
    return false;
  };
  const auto save = [&](const std::filesystem::path& file) {
    fake->answer(file);
    frame_dialogs_click(h, "[save sound]");
    ASSERT_TRUE(files::testing::wait_not_busy());
    h.frames(2);
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
  };
  const std::size_t before = presets::steps().size();
  save(listed / "snares" / "my snare-dbz.json");
  EXPECT_TRUE(steps_of(listed / "snares" / "my snare-dbz.json"));
  EXPECT_EQ(presets::steps().size(), before + 1);
}

// Flushes of folders fail with EIO once a file has been renamed into place.
void frame_dialogs_fail_flushes_after_a_rename(std::string_view what,
                                               const std::filesystem::path&) {
  if (what == "rename") varne::set_folder_open_fault_for_tests(EIO);
}

// A sound renamed into place whose folder cannot be flushed after is saved: the preset tree takes
// it up, and the notice over the save button says it was saved and why the flush failed.
TEST_F(FrameDialogs, ASavedSoundWhoseFolderCannotBeFlushedSaysSo) {
  const auto listed = home / "sounds";
  std::filesystem::create_directories(listed);
  ASSERT_TRUE(folders::add(listed));
  FrameDialogsHarness h;
  h.frame();
  const std::filesystem::path file = listed / "my snare-dbz.json";
  fake->answer(file);
  varne::set_file_events_for_tests(&frame_dialogs_fail_flushes_after_a_rename);
  ::testing::internal::CaptureStderr();
  frame_dialogs_click(h, "[save sound]");
  const bool ended = files::testing::wait_not_busy();
  const std::string err = ::testing::internal::GetCapturedStderr();
  varne::set_file_events_for_tests(nullptr);
  varne::set_folder_open_fault_for_tests(std::nullopt);
  ASSERT_TRUE(ended);
  h.frames(2);
  EXPECT_EQ(err, "dobrix: saved " + file.string() +
                     ", but could not flush its folder: Input/output error\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  bool listed_step = false;
  for (const presets::Step& step : presets::steps()) {
    listed_step |= step.kind == presets::Step::Kind::File && step.path == file;
  }
  EXPECT_TRUE(listed_step);
  ASSERT_TRUE(h.view.refusal);
  EXPECT_TRUE(frame_dialogs_text(h, "saved my snare-dbz.json, but could not flush its folder"));
  EXPECT_TRUE(frame_dialogs_text(h, "Input/output error"));
}

// The kit steps go on from a kit saved into a listed folder, not from the kit that the rebuilt
// catalog moved into the loaded kit's old place.
TEST_F(FrameDialogs, TheKitStepsGoOnFromAKitSavedIntoAListedFolder) {
  // Kits told apart by the first sound's level, which no factory kit has.
  const auto kit_of_level = [](int level) {
    Patch kit = Patch::initial();
    kit.sounds[0].level = level;
    return kit;
  };
  const auto listed = home / "kits";
  write_file(listed / "b.json", Patch::to_json(kit_of_level(11)));
  write_file(listed / "d.json", Patch::to_json(kit_of_level(22)));
  kits::add(listed);
  FrameDialogsHarness h;
  h.view.page = 1;
  h.patch = kit_of_level(22);
  h.view.kit_index = kits::cache(true)->find(h.patch);
  ASSERT_TRUE(h.view.kit_index);
  h.frame();
  h.patch.sounds[0].level = 33;
  fake->answer(listed / "a.json");
  frame_dialogs_click(h, "[save kit]");
  ASSERT_TRUE(files::testing::wait_not_busy());
  h.frames(2);
  ASSERT_TRUE(std::filesystem::is_regular_file(listed / "a.json"));
  bool changed = false;
  step_kit(h.view, h.patch, h.host(), +1, changed);
  EXPECT_EQ(h.patch.sounds[0].level, 11);  // b, after the saved a
}

}  // namespace
}  // namespace dobrix
