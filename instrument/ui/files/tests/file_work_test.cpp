/*
 * Runs file requests from start to end: a test scripts the fake dialogs, sends a request with the
 * mailbox, waits for the worker and reads the outcome it posted. Requests that open a dialog share
 * one global flag, BUSY, and are dropped while it is set; a dropped WAV needs no dialog and runs
 * beside them. Answers have to be scripted before the request, because an ask without one counts
 * as a cancel. The dialogs, BUSY and the fault switches belong to the whole process, so the
 * fixture sets them up and puts them back around the tests.
 */
#include "instrument/ui/files/file_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "framework/utils/replace_file.h"
#include "instrument/core/file_slug.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files {
namespace {

using testing::FakeDialogs;

class FileWork : public dobrix::testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // BUSY outlives a test, and a value left true would make the next test's first request vanish.
    BUSY.store(false);
    set_dialogs(fake);
  }
  void TearDown() override {
    // The release comes first: a worker still held in its dialog would keep BUSY set, and the wait
    // would fail after ten seconds. Dialogs and faults are put back after the wait, so that a
    // dialog-driven worker does not see them change halfway.
    fake->release();
    EXPECT_TRUE(testing::wait_not_busy());
    set_dialogs(std::make_shared<ZenityDialogs>());
    set_thread_start_fault_for_tests(false);
    varne::set_replace_file_fault_for_tests(std::nullopt);
    TempHome::TearDown();
  }

  // The outcome of one request that ends without a held dialog.
  std::optional<FileOutcome> finish() {
    // Waits for BUSY to clear and then looks into the mailbox once, which relies on the worker
    // posting its outcome before it clears the flag.
    EXPECT_TRUE(testing::wait_not_busy());
    return take_outcome(*mailbox);
  }

  // Shared with set_dialogs, so that a test can still script answers and read the asks while a
  // worker uses the same object.
  std::shared_ptr<FakeDialogs> fake = std::make_shared<FakeDialogs>();
  MailboxHandle mailbox = std::make_shared<FileMailbox>();
};

// Linux lists each thread of the process under /proc/self/task, with its name in the file comm.
// The kernel keeps 15 characters of a name, so a longer one would never match here.
bool file_thread_named(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) return true;
  }
  return false;
}

// Frames with an empty path are what makes a sample loose. The three frames are counted again
// after a sample has gone through a file.
std::shared_ptr<const Sample> loose_sample(std::string name) {
  return std::make_shared<const Sample>(std::move(name), "", 44100.0f,
                                        std::vector<float>{0.5f, -0.5f, 0.25f});
}

TEST_F(FileWork, HeldDialogDropsFurtherRequestsUntilItCloses) {
  fake->hold();
  request_load_kit(mailbox);
  // Once the ask is recorded the worker is inside the dialog, so the checks of BUSY and of the
  // thread's name cannot come too early.
  ASSERT_TRUE(fake->wait_asked(1));
  EXPECT_TRUE(BUSY.load());
  EXPECT_TRUE(file_thread_named("dobrix-file"));

  // Both are dropped, not queued: after the release there has been one ask, and the mailbox holds
  // one outcome, the first request's.
  request_load_kit(mailbox);
  request_pick_folder(mailbox);
  fake->release();
  ASSERT_TRUE(testing::wait_not_busy());
  EXPECT_EQ(fake->asked().size(), 1u);
  ASSERT_TRUE(take_outcome(*mailbox));
  EXPECT_FALSE(take_outcome(*mailbox));

  request_load_kit(mailbox);
  ASSERT_TRUE(fake->wait_asked(2));
  EXPECT_TRUE(finish());
}

// The exception has to be caught on the worker, since one that leaves a thread's function ends the
// process. Unlike a cancel, it leaves no outcome at all.
TEST_F(FileWork, ThrowingDialogClearsBusyAndPostsNothing) {
  fake->answer_throw();
  request_load_kit(mailbox);
  EXPECT_FALSE(finish());
  EXPECT_FALSE(BUSY.load());
}

// A dialog request whose thread cannot start just ends, with BUSY cleared again. A dropped WAV is
// meant for a certain oscillator, so its failure is posted with that slot and osc.
TEST_F(FileWork, FailedThreadStartClearsBusyAndUngatedLoadsFail) {
  set_thread_start_fault_for_tests(true);
  request_load_kit(mailbox);
  EXPECT_FALSE(BUSY.load());
  EXPECT_FALSE(take_outcome(*mailbox));
  request_dropped_wav(mailbox, 2, 3, "x.wav", home / "x.wav");
  // Taken without waiting: with no worker started, the failure is already posted when the request
  // returns.
  std::optional<FileOutcome> failed = take_outcome(*mailbox);
  ASSERT_TRUE(failed);
  const auto* wav = std::get_if<FileOutcome::WavFailed>(&failed->what);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->slot, 2u);
  EXPECT_EQ(wav->osc, 3u);
}

TEST_F(FileWork, CancelGivesNothingExceptForStoringAWav) {
  const std::vector<std::function<void()>> requests = {
      [&] { request_load_kit(mailbox); },
      [&] { request_save_kit(mailbox, Patch::initial()); },
      [&] { request_load_sound(mailbox, 1); },
      [&] { request_save_sound(mailbox, 1, Patch::initial().sounds[1]); },
      [&] { request_load_wav(mailbox, 1, 2); },
      [&] { request_locate_wav(mailbox, 1, 2, "kick.wav", "/nowhere/kick.wav"); },
      [&] { request_pick_folder(mailbox); },
      [&] { request_pick_kit_folder(mailbox); },
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // One at a time, each finished before the next, because a request sent while BUSY is set would
    // be dropped and leave no outcome.
    requests[i]();
    std::optional<FileOutcome> outcome = finish();
    ASSERT_TRUE(outcome) << i;
    EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(outcome->what)) << i;
  }
  // A cancelled store answers StoreFailed with the id it was given, so the sender can tell which
  // of its samples was not stored.
  request_store_wav(mailbox, 1, 2, loose_sample("kick"), 42);
  std::optional<FileOutcome> stored = finish();
  ASSERT_TRUE(stored);
  const auto* failed = std::get_if<FileOutcome::StoreFailed>(&stored->what);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->id, 42u);
}

TEST_F(FileWork, DialogsAskWhatTheTableSays) {
  Patch kit = Patch::initial();
  kit.sounds[3].name = Name::capped("Big Kick", Name::kMaxChars);
  const std::vector<std::function<void()>> requests = {
      [&] { request_load_kit(mailbox); },
      [&] { request_save_kit(mailbox, kit); },
      [&] { request_load_sound(mailbox, 3); },
      [&] { request_save_sound(mailbox, 3, kit.sounds[3]); },
      [&] { request_load_wav(mailbox, 0, 0); },
      [&] { request_store_wav(mailbox, 0, 0, loose_sample(" snare "), 1); },
      [&] { request_pick_folder(mailbox); },
      [&] { request_pick_kit_folder(mailbox); },
  };
  for (const auto& request : requests) {
    request();
    finish();
  }
  using K = FakeDialogs::Kind;
  // In the order of the requests, as asks and rows are compared by index. The suggested WAV name
  // comes from " snare " with its blanks trimmed.
  const std::vector<std::pair<K, DialogAsk>> expected = {
      {K::Open, {"load kit", "dobrix kit", {"json"}, std::nullopt, ""}},
      {K::Save, {"save kit", "dobrix kit", {"json"}, std::nullopt, "new-kit-dbk.json"}},
      {K::Open, {"load sound", "dobrix sound", {"json"}, std::nullopt, ""}},
      {K::Save,
       {"save sound", "dobrix sound", {"json"}, std::nullopt, sound_file_name("Big Kick")}},
      {K::Open, {"load WAV", "WAV audio", {"wav"}, std::nullopt, ""}},
      {K::Save, {"save WAV", "WAV audio", {"wav"}, std::nullopt, "snare.wav"}},
      {K::Folder, {"add custom folder", "", {}, std::nullopt, ""}},
      {K::Folder, {"add custom folder", "", {}, std::nullopt, ""}},
  };
  const auto asked = fake->asked();
  // Stops the test when the lengths differ, so the loop cannot index past the end of the expected
  // rows.
  ASSERT_EQ(asked.size(), expected.size());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i].kind, expected[i].first) << i;
    EXPECT_EQ(asked[i].ask, expected[i].second) << i;
  }
}

TEST_F(FileWork, DroppedWavLoadsWhileASaveDialogIsOpen) {
  const auto wav = home / "drop.wav";
  testing::write_bytes(wav, testing::mono_wav(100));
  fake->hold();
  request_save_kit(mailbox, Patch::initial());
  ASSERT_TRUE(fake->wait_asked(1));
  request_dropped_wav(mailbox, 4, 1, "drop.wav", wav);
  // finish() would not do here: the held save dialog keeps BUSY set, so the mailbox is polled
  // until the dropped file's outcome arrives.
  std::optional<FileOutcome> outcome = testing::wait_outcome(*mailbox);
  ASSERT_TRUE(outcome);
  const auto* loaded = std::get_if<FileOutcome::WavLoaded>(&outcome->what);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->slot, 4u);
  EXPECT_EQ(loaded->osc, 1u);
  EXPECT_EQ(loaded->sample->frames.size(), 100u);
  EXPECT_EQ(loaded->sample->path, wav.string());
  // The flag belongs to the save that is still open, and the end of the drop's worker must not
  // clear it.
  EXPECT_TRUE(BUSY.load());
}

TEST_F(FileWork, SavingIntoAReadOnlyFolderSaysSoAndKeepsTheKit) {
  const auto folder = home / "locked";
  std::filesystem::create_directories(folder);
  chmod(folder.c_str(), 0555);
  // An account that may write anyway (root) meets the fault instead, which makes every write
  // fail; any other account is refused the folder.
  varne::set_replace_file_fault_for_tests(0);
  // The text is built from the error each way ends in: EIO from the injected fault, EACCES from
  // the folder's mode.
  const std::string reason =
      std::generic_category().message(access(folder.c_str(), W_OK) == 0 ? EIO : EACCES);
  Patch kit = Patch::initial();
  kit.sounds[0].osc[0].wave = Wave::Wav;
  kit.sounds[0].osc[0].sample = loose_sample("kick");
  const Patch before = kit;
  fake->answer(folder / "kit.json");
  ::testing::internal::CaptureStderr();
  request_save_kit(mailbox, kit);
  std::optional<FileOutcome> outcome = finish();
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome);
  const auto* failed = std::get_if<FileOutcome::SaveFailed>(&outcome->what);
  ASSERT_TRUE(failed);
  // The notice names the file that could not be written: here the first sample's.
  EXPECT_EQ(failed->file, "kick-sound1-osc1.wav");
  EXPECT_EQ(failed->reason, reason);
  EXPECT_EQ(err, "dobrix: could not save " + (folder / "kick-sound1-osc1.wav").string() + ": " +
                     reason + "\n");
  EXPECT_EQ(kit, before);
  // Compares the handles themselves: pointing a sample at its file replaces the handle, which may
  // happen in the export's copy but not in this kit.
  EXPECT_EQ(kit.sounds[0].osc[0].sample, before.sounds[0].osc[0].sample);
  EXPECT_FALSE(std::filesystem::exists(folder / "kit.json"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  chmod(folder.c_str(), 0755);
}

// A save that cannot write everything leaves the folder as it found it: the files it created go,
// the files that were there stay as they were, and the editor is told.
TEST_F(FileWork, APartlyWrittenSaveLeavesNoHalf) {
  const auto folder = home / "kits";
  std::filesystem::create_directories(folder);
  write_file(folder / "kit.json", "old kit");
  // This is the very name the second sample would get, and other bytes already hold it.
  write_file(folder / "snare-sound2-osc1.wav", "someone's snare");
  Patch kit = Patch::initial();
  // Both sizes are a 44-byte header and two bytes a frame: 44 + 3 * 2 = 50 and 44 + 100 * 2 = 244.
  kit.sounds[0].osc[0].wave = Wave::Wav;
  kit.sounds[0].osc[0].sample = loose_sample("kick");  // 50 bytes as a file
  kit.sounds[1].osc[0].wave = Wave::Wav;
  kit.sounds[1].osc[0].sample = std::make_shared<const Sample>(
      "snare", "", 44100.0f, std::vector<float>(100, 0.25f));  // 244 bytes
  struct Case {
    const char* what;
    // A fault after 100 bytes lets the first sample's 50 pass and stops the second's 244. One
    // after 400 lets both samples pass, 294 bytes together, and stops the kit file.
    std::size_t fault_after;
  };
  // The second sample's write fails; then every sample is written and the kit file fails.
  for (const Case c : {Case{"second sample", 100}, Case{"kit file", 400}}) {
    varne::set_replace_file_fault_for_tests(c.fault_after);
    fake->answer(folder / "kit.json");
    ::testing::internal::CaptureStderr();
    request_save_kit(mailbox, kit);
    std::optional<FileOutcome> outcome = finish();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(outcome) << c.what;
    EXPECT_TRUE(std::holds_alternative<FileOutcome::SaveFailed>(outcome->what)) << c.what;
    // One line of text: the failure is reported once, and taking the created files away adds no
    // message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << err;
    EXPECT_EQ(read_file(folder / "kit.json"), "old kit") << c.what;
    EXPECT_EQ(read_file(folder / "snare-sound2-osc1.wav"), "someone's snare") << c.what;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    // The kick file is missing although its own write succeeded, as a failed save removes what it
    // created. A temporary file left behind would show up here too.
    EXPECT_EQ(names, (std::vector<std::string>{"kit.json", "snare-sound2-osc1.wav"})) << c.what;
  }

  varne::set_replace_file_fault_for_tests(std::nullopt);
  fake->answer(folder / "kit.json");
  request_save_kit(mailbox, kit);
  std::optional<FileOutcome> saved = finish();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(saved->what));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "kick-sound1-osc1.wav"));
  // The plain name is taken, so n goes to 2, and the number lands between the stem and the place
  // suffix.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "snare 2-sound2-osc1.wav"));
  EXPECT_EQ(read_file(folder / "snare-sound2-osc1.wav"), "someone's snare");
}

// A kit file named with 250 bytes, holding a sample whose file name is 246 bytes long.
TEST_F(FileWork, LongNamesAreSavedAndReadBack) {
  // 241 + 9 bytes make 250, five short of the 255 a file name may have. Writing through a
  // temporary file named after the target with a longer suffix would fail here.
  const auto file = home / (std::string(241, 'k') + "-dbk.json");
  Patch kit = Patch::initial();
  kit.sounds[0].osc[0].wave = Wave::Wav;
  // The stem loses ".wav" and gains the 16 bytes of "-sound1-osc1.wav": 230 + 16 = 246, so nothing
  // is cut.
  kit.sounds[0].osc[0].sample = loose_sample(std::string(230, 's') + ".wav");
  fake->answer(file);
  request_save_kit(mailbox, kit);
  std::optional<FileOutcome> saved = finish();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(saved->what));

  fake->answer(file);
  request_load_kit(mailbox);
  std::optional<FileOutcome> loaded = finish();
  ASSERT_TRUE(loaded);
  const auto* got = std::get_if<FileOutcome::Kit>(&loaded->what);
  ASSERT_TRUE(got);
  const auto& sample = got->patch.sounds[0].osc[0].sample;
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->frames.size(), 3u);
  // The kit's text names the sample file bare; loading looks for it beside the kit and gives back
  // the full path.
  EXPECT_EQ(sample->path, (home / (std::string(230, 's') + "-sound1-osc1.wav")).string());
}

TEST_F(FileWork, LoadsKitsAndSoundsAndStoresWavs) {
  Patch kit = Patch::initial();
  kit.midi_channel = 7;
  write_file(home / "k.json", Patch::to_json(kit));
  fake->answer(home / "k.json");
  request_load_kit(mailbox);
  std::optional<FileOutcome> loaded = finish();
  ASSERT_TRUE(loaded);
  const auto* got = std::get_if<FileOutcome::Kit>(&loaded->what);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->patch.midi_channel, 7);

  // Valid JSON but an array, so it cannot be read as a kit, and the load ends like a cancel.
  write_file(home / "not-a-kit.json", "[1, 2]");
  fake->answer(home / "not-a-kit.json");
  request_load_kit(mailbox);
  loaded = finish();
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(loaded->what));

  fake->answer(home / "Stored.wav");
  request_store_wav(mailbox, 2, 1, loose_sample("wave"), 9);
  std::optional<FileOutcome> stored = finish();
  ASSERT_TRUE(stored);
  const auto* wav = std::get_if<FileOutcome::WavStored>(&stored->what);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->id, 9u);
  // The name follows the file chosen in the dialog, not the "wave" it was sent with, and with a
  // path set the sample is no longer loose.
  EXPECT_EQ(wav->sample->name, "Stored.wav");
  EXPECT_EQ(wav->sample->path, (home / "Stored.wav").string());
  EXPECT_EQ(wav->sample->frames.size(), 3u);
  EXPECT_TRUE(std::filesystem::is_regular_file(home / "Stored.wav"));
}

TEST_F(FileWork, OutcomesComeInPostingOrderAndABrokenMailboxGivesNone) {
  FileMailbox box;
  for (std::uint64_t id = 1; id <= 3; ++id) box.publish({FileOutcome::StoreFailed{id}});
  for (std::uint64_t id = 1; id <= 3; ++id) {
    std::optional<FileOutcome> outcome = take_outcome(box);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::get<FileOutcome::StoreFailed>(outcome->what).id, id);
  }
  EXPECT_FALSE(take_outcome(box));

  box.publish({FileOutcome::Nothing{}});
  try {
    // The exception destroys the lock's guard while unwinding, and that marks the mailbox as
    // broken. From then on it gives nothing, not even the outcome posted before.
    auto held = box.outcomes.lock();
    throw std::runtime_error("failed under the lock");
  } catch (const std::runtime_error&) {
  }
  // Posting to a broken mailbox must neither throw nor mend it.
  box.publish({FileOutcome::Nothing{}});
  EXPECT_FALSE(take_outcome(box));
}

TEST_F(FileWork, LocateAsksForTheFileInTheDeepestFolderLeft) {
  // Neither gone1 nor gone2 exists, so the climb from the stored path passes both and stops at
  // home, as deepest_dir does.
  request_locate_wav(mailbox, 0, 1, "kick.wav", (home / "gone1/gone2/kick.wav").string());
  finish();
  const auto asked = fake->asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, FakeDialogs::Kind::Open);
  EXPECT_EQ(asked[0].ask.title, "locate WAV: kick.wav");
  EXPECT_EQ(asked[0].ask.start_folder, home);
  EXPECT_EQ(asked[0].ask.extensions, std::vector<std::string>{"wav"});
}

}  // namespace
}  // namespace dobrix::files
