// Saves into a folder that already holds files: a save points at what is there when it can, and
// never replaces a file it did not write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/utils/file_identity.h"
#include "framework/utils/regular_file.h"
#include "framework/utils/replace_file.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/wav.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/sample_export.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogs;

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_text(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary) << text;
}

// What a file is: its bytes and its inode.
struct FileState {
  std::string bytes;
  ino_t inode = 0;
  bool operator==(const FileState&) const = default;
};
using FolderState = std::map<std::string, FileState>;

FolderState folder_state(const fs::path& folder) {
  FolderState state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat st {};
    ::stat(entry.path().c_str(), &st);
    state[entry.path().filename().string()] = {bytes_of(entry.path()),
                                               st.st_ino};
  }
  return state;
}

// A user's own 24-bit stereo WAV with sound in it, as no save of ours would write it.
std::vector<std::uint8_t> stereo_24_bit(std::uint8_t seed, std::uint32_t rate = 48000) {
  constexpr std::uint32_t kFrames = 64;
  std::vector<std::uint8_t> bytes =
      testing::wav_bytes(testing::wav_shape(1, 2, rate, 24, kFrames * 6));
  for (std::size_t i = 44; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 37 + seed);
  return bytes;
}

std::shared_ptr<const Sample> loose(std::string name, float value = 0.899963379f) {
  return std::make_shared<const Sample>(std::move(name), "", 44100.0f,
                                        std::vector<float>{value, -value, 0.25f});
}

// The sample path a saved document stores at (slot, osc); a sound file stores one sound.
std::string stored_path(const fs::path& file, bool sound, std::size_t slot, std::size_t osc) {
  const std::string text = bytes_of(file);
  std::shared_ptr<const Sample> sample;
  if (sound) {
    std::optional<Sound> s = Sound::from_json(text);
    if (s) sample = s->osc[osc].sample;
  } else {
    std::optional<Patch> kit = Patch::from_json(text);
    if (kit) sample = kit->sounds[slot].osc[osc].sample;
  }
  return sample ? sample->path : "<none>";
}

// Every sample path a saved document stores.
std::vector<std::string> sample_paths(const fs::path& file, bool sound) {
  const std::string text = bytes_of(file);
  std::vector<Sound> sounds;
  if (sound) {
    if (std::optional<Sound> s = Sound::from_json(text)) sounds.push_back(*s);
  } else if (std::optional<Patch> kit = Patch::from_json(text)) {
    sounds.assign(kit->sounds.begin(), kit->sounds.end());
  }
  std::vector<std::string> paths;
  for (const Sound& s : sounds) {
    for (const auto& osc : s.osc) {
      if (osc.sample) paths.push_back(osc.sample->path);
    }
  }
  return paths;
}

// The cases below arrange the folder through this fixture, so its members are public.
class SaveOverFiles : public dobrix::testing::TempHome {
 public:
  void SetUp() override {
    TempHome::SetUp();
    BUSY.store(false);
    set_dialogs(fake);
    folder = home / "kits";
    fs::create_directories(folder);
  }
  void TearDown() override {
    EXPECT_TRUE(testing::wait_not_busy());
    set_dialogs(std::make_shared<ZenityDialogs>());
    varne::set_replace_file_fault_for_tests(std::nullopt);
    varne::set_file_events_for_tests(nullptr);
    varne::set_no_rename_nor_link_for_tests(false);
    varne::set_identity_clock_for_tests(std::nullopt);
    varne::set_open_fault_for_tests(std::nullopt);
    varne::set_folder_open_fault_for_tests(std::nullopt);
    TempHome::TearDown();
  }

  std::optional<FileOutcome> finish() {
    EXPECT_TRUE(testing::wait_not_busy());
    return take_outcome(*mailbox);
  }

  // Saves the kit through the save request, as a kit or as the sound of pad `slot`.
  std::optional<FileOutcome> save(const Patch& kit, const fs::path& file, bool sound,
                                  std::size_t slot = 0) {
    fake->answer(file);
    if (sound) {
      request_save_sound(mailbox, slot, kit.sounds[slot]);
    } else {
      request_save_kit(mailbox, kit);
    }
    return finish();
  }

  // Loads a kit (or a sound into pad 0 of a fresh kit) through the load request.
  Patch load(const fs::path& file, bool sound) {
    fake->answer(file);
    if (sound) {
      request_load_sound(mailbox, 0);
    } else {
      request_load_kit(mailbox);
    }
    std::optional<FileOutcome> outcome = finish();
    Patch kit = Patch::initial();
    if (!outcome) return kit;
    if (auto* k = std::get_if<FileOutcome::Kit>(&outcome->what)) return k->patch;
    if (auto* s = std::get_if<FileOutcome::Sound>(&outcome->what)) kit.sounds[0] = s->sound;
    return kit;
  }

  std::shared_ptr<FakeDialogs> fake = std::make_shared<FakeDialogs>();
  MailboxHandle mailbox = std::make_shared<FileMailbox>();
  fs::path folder;
};

Patch with_sample(std::shared_ptr<const Sample> sample, std::size_t slot = 0, std::size_t osc = 0) {
  Patch kit = Patch::initial();
  kit.sounds[slot].osc[osc].wave = Wave::Wav;
  kit.sounds[slot].osc[osc].sample = std::move(sample);
  return kit;
}

// A kit (or sound) file naming `sample` at pad 0, oscillator 0.
void write_document(const fs::path& file, bool sound, const std::string& sample) {
  Patch kit = with_sample(std::make_shared<const Sample>(sample, sample, 0.0f, std::vector<float>{}));
  put_text(file, sound ? Sound::to_json(kit.sounds[0]) : Patch::to_json(kit));
}

TEST_F(SaveOverFiles, ASavePointsAtWhatIsThereAndReplacesNothing) {
  const std::string cjk = [] {
    std::string s;
    for (int i = 0; i < 80; ++i) s += "\xE9\xBC\x93";  // 鼓, three bytes
    return s;
  }();
  struct Case {
    std::string what;
    bool sound;
    // Makes the folder's files and answers the kit to save, and where it is saved.
    std::function<Patch(SaveOverFiles&)> arrange;
    fs::path save_as;  // in `folder` unless absolute
    // The saved document's sample path at pad 0, oscillator 0 ("" for a file name checked below).
    std::string stored;
    // Files the save may add (the document aside); every other file stays as it was.
    std::vector<std::string> added;
    std::function<void(SaveOverFiles&, const std::string& stored)> check = {};
  };
  const std::vector<Case> cases = {
      {"a reloaded kit saved again", false,
       [](SaveOverFiles& t) {
         EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(
             t.save(with_sample(loose("kick.wav")), t.folder / "kit.json", false)->what));
         return t.load(t.folder / "kit.json", false);
       },
       "kit.json", "kick-sound1-osc1.wav", {}},
      {"a reloaded sound saved again", true,
       [](SaveOverFiles& t) {
         t.save(with_sample(loose("kick.wav")), t.folder / "kick-dbz.json", true);
         return t.load(t.folder / "kick-dbz.json", true);
       },
       "kick-dbz.json", "kick-sound1-osc1.wav", {}},
      {"two kits sharing one file", false,
       [](SaveOverFiles& t) {
         t.save(with_sample(loose("kick.wav")), t.folder / "a-dbk.json", false);
         fs::copy_file(t.folder / "a-dbk.json", t.folder / "b-dbk.json");
         return t.load(t.folder / "b-dbk.json", false);
       },
       "b-dbk.json", "kick-sound1-osc1.wav", {},
       [](SaveOverFiles& t, const std::string&) {
         const Patch a = t.load(t.folder / "a-dbk.json", false);
         ASSERT_TRUE(a.sounds[0].osc[0].sample);
         // As the first save wrote it: 0.899963379 x 32767, rounded, read back / 32768.
         EXPECT_EQ(a.sounds[0].osc[0].sample->frames.at(0), 29489.0f / 32768.0f);
       }},
      {"a user's 24-bit stereo file at the export name, read by the kit", false,
       [](SaveOverFiles& t) {
         testing::write_bytes(t.folder / "loop-sound1-osc1.wav", stereo_24_bit(1));
         write_document(t.folder / "kit.json", false, "loop-sound1-osc1.wav");
         return t.load(t.folder / "kit.json", false);
       },
       "kit.json", "loop-sound1-osc1.wav", {}},
      {"the same file taken with load WAV", true,
       [](SaveOverFiles& t) {
         testing::write_bytes(t.folder / "loop-sound1-osc1.wav", stereo_24_bit(2));
         t.fake->answer(t.folder / "loop-sound1-osc1.wav");
         request_load_wav(t.mailbox, 0, 0);
         std::optional<FileOutcome> outcome = t.finish();
         auto* loaded = outcome ? std::get_if<FileOutcome::WavLoaded>(&outcome->what) : nullptr;
         EXPECT_TRUE(loaded);
         return with_sample(loaded ? loaded->sample : nullptr);
       },
       "loop-dbz.json", "loop-sound1-osc1.wav", {}},
      {"a file edited after the load", false,
       [](SaveOverFiles& t) {
         testing::write_bytes(t.folder / "loop-sound1-osc1.wav", stereo_24_bit(3));
         write_document(t.folder / "kit.json", false, "loop-sound1-osc1.wav");
         Patch kit = t.load(t.folder / "kit.json", false);
         testing::write_bytes(t.folder / "loop-sound1-osc1.wav", stereo_24_bit(4));
         return kit;
       },
       "kit.json", "loop 2-sound1-osc1.wav", {"loop 2-sound1-osc1.wav"}},
      {"another kit's file of the same name", false,
       [](SaveOverFiles& t) {
         t.save(with_sample(loose("kick.wav", 0.5f)), t.folder / "a-dbk.json", false);
         return with_sample(loose("kick.wav", -0.5f));
       },
       "b-dbk.json", "kick 2-sound1-osc1.wav", {"kick 2-sound1-osc1.wav"}},
      {"a 249-byte sample name", false,
       [](SaveOverFiles&) { return with_sample(loose(std::string(245, 'n') + ".wav"), 5, 3); },
       "long-dbk.json", "", {std::string(255 - 16, 'n') + "-sound6-osc4.wav"},
       [](SaveOverFiles& t, const std::string&) {
         const std::string name = stored_path(t.folder / "long-dbk.json", false, 5, 3);
         EXPECT_EQ(name, std::string(255 - 16, 'n') + "-sound6-osc4.wav");
         EXPECT_TRUE(fs::is_regular_file(t.folder / name));
         // Saved again as loaded, it keeps its name and writes nothing.
         FolderState before = folder_state(t.folder);
         t.save(t.load(t.folder / "long-dbk.json", false), t.folder / "long-dbk.json", false);
         FolderState after = folder_state(t.folder);
         before.erase("long-dbk.json");
         after.erase("long-dbk.json");
         EXPECT_EQ(after, before);
       }},
      {"an 80-character CJK sample name", false,
       [cjk](SaveOverFiles&) { return with_sample(loose(cjk + " .wav"), 1, 0); },
       "cjk-dbk.json", "", {cjk.substr(0, 3 * 79) + "-sound2-osc1.wav"},
       [cjk](SaveOverFiles& t, const std::string&) {
         const std::string name = stored_path(t.folder / "cjk-dbk.json", false, 1, 0);
         EXPECT_LE(name.size(), 255u);
         EXPECT_TRUE(varne::is_valid_utf8(name));
         EXPECT_EQ(name, cjk.substr(0, 3 * 79) + "-sound2-osc1.wav");
         EXPECT_TRUE(fs::is_regular_file(t.folder / name));
       }},
      {"a missing sample saved into its own folder", false,
       [](SaveOverFiles& t) {
         write_document(t.folder / "kit.json", false, "gone.wav");
         Patch kit = t.load(t.folder / "kit.json", false);
         EXPECT_EQ(kit.sounds[0].osc[0].sample->path, (t.folder / "gone.wav").string());
         return kit;
       },
       "kit.json", "gone.wav", {}},
      {"a missing sample saved into another folder", false,
       [](SaveOverFiles& t) {
         write_document(t.folder / "kit.json", false, "gone.wav");
         fs::create_directories(t.folder.parent_path() / "other");
         return t.load(t.folder / "kit.json", false);
       },
       "../other/kit.json", "", {},
       [](SaveOverFiles& t, const std::string&) {
         EXPECT_EQ(stored_path(t.folder.parent_path() / "other" / "kit.json", false, 0, 0),
                   (t.folder / "gone.wav").string());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Patch kit = c.arrange(*this);
    const fs::path file = folder / c.save_as;
    FolderState before = folder_state(folder);
    before.erase(file.filename().string());
    std::optional<FileOutcome> outcome = save(kit, file, c.sound);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(outcome->what));
    FolderState after = folder_state(folder);
    after.erase(file.filename().string());
    for (const std::string& name : c.added) {
      EXPECT_TRUE(after.contains(name)) << name;
      after.erase(name);
    }
    EXPECT_EQ(after, before);
    if (!c.stored.empty()) {
      EXPECT_EQ(stored_path(file, c.sound, 0, 0), c.stored);
    }
    if (c.check) c.check(*this, c.stored);
  }
}

// A failed save leaves every file that was there byte for byte, and only the files it created go.
TEST_F(SaveOverFiles, AFailedDocumentWriteLeavesEveryEarlierFile) {
  testing::write_bytes(folder / "loop-sound1-osc1.wav", stereo_24_bit(5));
  write_document(folder / "kit.json", false, "loop-sound1-osc1.wav");
  Patch kit = load(folder / "kit.json", false);
  put_text(folder / "kick-sound2-osc1.wav", "someone's kick");
  kit.sounds[1].osc[0].wave = Wave::Wav;
  kit.sounds[1].osc[0].sample = loose("kick.wav");
  kit.sounds[2].osc[0].wave = Wave::Wav;
  kit.sounds[2].osc[0].sample = loose("snare.wav");
  const FolderState before = folder_state(folder);
  // Sample files are about 60 bytes; the kit's text is far longer.
  varne::set_replace_file_fault_for_tests(std::size_t(1000));
  std::optional<FileOutcome> outcome = save(kit, folder / "kit.json", false);
  ASSERT_TRUE(outcome);
  const auto* failed = std::get_if<FileOutcome::SaveFailed>(&outcome->what);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->file, "kit.json");
  EXPECT_EQ(folder_state(folder), before);
}

std::mutex g_events_lock;
std::vector<std::string> g_events;
void record(std::string_view what, const fs::path& path) {
  std::lock_guard lock(g_events_lock);
  g_events.push_back(std::string(what) + " " + path.lexically_normal().string());
}

// The document's folder reaches the disk after the last sample file and before the document
// is renamed into place, so a power cut never leaves a document naming files that are not there.
TEST_F(SaveOverFiles, TheFolderIsFlushedBetweenTheSamplesAndTheDocument) {
  Patch kit = with_sample(loose("kick.wav"));
  kit.sounds[3].osc[2].wave = Wave::Wav;
  kit.sounds[3].osc[2].sample = loose("snare.wav");
  for (const bool sound : {false, true}) {
    g_events.clear();
    varne::set_file_events_for_tests(&record);
    const fs::path file = folder / (sound ? "snare-dbz.json" : "kit-dbk.json");
    save(kit, file, sound, 3);
    varne::set_file_events_for_tests(nullptr);
    const std::string at = folder.lexically_normal().string();
    const std::vector<std::string> sample = {
        "create " + (folder / (sound ? "snare-sound4-osc3.wav" : "kick-sound1-osc1.wav")).string()};
    std::vector<std::string> want = sample;
    if (!sound) want.push_back("create " + (folder / "snare-sound4-osc3.wav").string());
    want.insert(want.end(), {"sync " + at, "rename " + file.string(), "sync " + at});
    std::lock_guard lock(g_events_lock);
    EXPECT_EQ(g_events, want) << (sound ? "sound" : "kit");
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

// The error the folder's flushes give once a file has been renamed into place.
std::atomic<int> g_flush_error{0};
void fail_flushes_after_a_rename(std::string_view what, const fs::path&) {
  if (what == "rename") varne::set_folder_open_fault_for_tests(g_flush_error.load());
}

// Once the document is renamed into place the save took place: a flush of its folder that fails
// after that keeps the samples it names and says so. A flush failing before the rename still
// leaves the older document whole and nothing new.
TEST_F(SaveOverFiles, AFlushFailingAfterTheDocumentIsInPlaceKeepsTheSave) {
  struct Case {
    const char* what;
    bool sound;
    int error;
    bool after_rename;  // else the flush before the rename fails
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"kit, EIO after the rename", false, EIO, true, "Input/output error"},
      {"kit, EMFILE after the rename", false, EMFILE, true, "Too many open files"},
      {"sound, EIO after the rename", true, EIO, true, "Input/output error"},
      {"sound, EMFILE after the rename", true, EMFILE, true, "Too many open files"},
      {"kit, EIO before the rename", false, EIO, false, "Input/output error"},
      {"sound, EMFILE before the rename", true, EMFILE, false, "Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / (c.sound ? "My Kick-dbz.json" : "My Kit.json");
    testing::write_bytes(folder / "loop-sound2-osc1.wav", stereo_24_bit(6));
    write_document(file, c.sound, "loop-sound2-osc1.wav");
    const FolderState before = folder_state(folder);
    const Patch kit = with_sample(loose("kick.wav"), 1);

    g_flush_error = c.error;
    if (c.after_rename) {
      varne::set_file_events_for_tests(&fail_flushes_after_a_rename);
    } else {
      varne::set_folder_open_fault_for_tests(c.error);
    }
    ::testing::internal::CaptureStderr();
    std::optional<FileOutcome> outcome = save(kit, file, c.sound, 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    varne::set_file_events_for_tests(nullptr);
    varne::set_folder_open_fault_for_tests(std::nullopt);
    ASSERT_TRUE(outcome);

    if (!c.after_rename) {
      EXPECT_TRUE(std::holds_alternative<FileOutcome::SaveFailed>(outcome->what));
      EXPECT_EQ(err, "dobrix: could not save " + folder.string() + ": " + c.reason + "\n");
      EXPECT_EQ(folder_state(folder), before);
      continue;
    }
    EXPECT_EQ(err, "dobrix: saved " + file.string() +
                       ", but could not flush its folder: " + c.reason + "\n");
    const auto* saved = std::get_if<FileOutcome::Nothing>(&outcome->what);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->saved,
              c.sound ? FileOutcome::Nothing::Saved::Sound : FileOutcome::Nothing::Saved::Kit);
    EXPECT_EQ(saved->file, file);
    EXPECT_EQ(saved->unflushed, c.reason);
    // The new document, naming the new sample, which is there.
    const std::vector<std::string> named = sample_paths(file, c.sound);
    EXPECT_EQ(named, std::vector<std::string>{"kick-sound2-osc1.wav"});
    for (const std::string& name : named) EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
  }
}

// A stored WAV renamed into place is the sample's file, also when its folder cannot be flushed
// after: the sample is stored, and stderr says why the flush failed.
TEST_F(SaveOverFiles, AWavInPlaceWhoseFolderCannotBeFlushedIsStored) {
  const fs::path file = folder / "kick.wav";
  g_flush_error = EMFILE;
  varne::set_file_events_for_tests(&fail_flushes_after_a_rename);
  fake->answer(file);
  ::testing::internal::CaptureStderr();
  request_store_wav(mailbox, 2, 1, loose("kick"), 7);
  std::optional<FileOutcome> outcome = finish();
  const std::string err = ::testing::internal::GetCapturedStderr();
  varne::set_file_events_for_tests(nullptr);
  varne::set_folder_open_fault_for_tests(std::nullopt);
  ASSERT_TRUE(outcome);
  const auto* stored = std::get_if<FileOutcome::WavStored>(&outcome->what);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, 7u);
  EXPECT_EQ(stored->sample->path, file.string());
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(err, "dobrix: saved " + file.string() +
                     ", but could not flush its folder: Too many open files\n");
}

// Where the folder has neither a no-replace rename nor hard links, a kit with new samples still
// saves, and a file that is there keeps its name and bytes.
TEST_F(SaveOverFiles, NewSamplesAreSavedWhereNoFileCanBeRenamedOrLinked) {
  varne::set_no_rename_nor_link_for_tests(true);
  put_text(folder / "kick-sound1-osc1.wav", "someone's kick");
  Patch kit = with_sample(loose("kick.wav"));
  kit.sounds[3].osc[2].wave = Wave::Wav;
  kit.sounds[3].osc[2].sample = loose("snare.wav");
  const FolderState before = folder_state(folder);
  std::optional<FileOutcome> outcome = save(kit, folder / "kit-dbk.json", false);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(outcome->what));
  FolderState after = folder_state(folder);
  for (const char* added : {"kit-dbk.json", "kick 2-sound1-osc1.wav", "snare-sound4-osc3.wav"}) {
    EXPECT_TRUE(after.contains(added)) << added;
    after.erase(added);
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(stored_path(folder / "kit-dbk.json", false, 0, 0), "kick 2-sound1-osc1.wav");
  EXPECT_EQ(stored_path(folder / "kit-dbk.json", false, 3, 2), "snare-sound4-osc3.wav");
}

// The last change of a file just written: its change time, which every write sets.
std::chrono::system_clock::time_point last_change(const fs::path& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
}

// A file whose times were less than two seconds old when the sample was read from it may have
// been rewritten since within the same tick of the file system's clock, leaving its identity
// as it was: the save then points at it only when it still holds the sample's audio. Each case
// gives the sample the identity the file has at the save, as such a rewrite does.
TEST_F(SaveOverFiles, AFileWhoseTimesCannotTellIsTrustedOnlyWithTheSameAudio) {
  using namespace std::chrono_literals;
  struct Case {
    std::string what;
    std::vector<std::uint8_t> held;  // the file at the save; the sample is stereo_24_bit(8)
    std::chrono::milliseconds taken_after;  // the identity's moment after the file's last change
    bool unreadable;                        // every read of a file fails during the save
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"other audio of the same size", stereo_24_bit(9), 0ms, false, "loop 2-sound1-osc1.wav"},
      {"the same frames at another rate", stereo_24_bit(8, 44100), 0ms, false,
       "loop 2-sound1-osc1.wav"},
      {"other audio, 1.999 s after", stereo_24_bit(9), 1999ms, false, "loop 2-sound1-osc1.wav"},
      {"the same audio", stereo_24_bit(8), 0ms, false, "loop-sound1-osc1.wav"},
      {"times settled: trusted without a read", stereo_24_bit(8), 2000ms, true,
       "loop-sound1-osc1.wav"},
  };
  const std::shared_ptr<const Sample> audio = decode_wav(stereo_24_bit(8));
  ASSERT_TRUE(audio);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "loop-sound1-osc1.wav";
    testing::write_bytes(file, c.held);
    varne::set_identity_clock_for_tests(last_change(file) + c.taken_after);
    const std::optional<varne::FileIdentity> identity = varne::file_identity(file);
    varne::set_identity_clock_for_tests(std::nullopt);
    ASSERT_TRUE(identity);
    const Patch kit = with_sample(std::make_shared<const Sample>(
        "loop-sound1-osc1.wav", file.string(), audio->rate, audio->frames, identity));
    const FolderState before = folder_state(folder);

    if (c.unreadable) varne::set_open_fault_for_tests(EIO);
    std::optional<FileOutcome> outcome = save(kit, folder / "kit.json", false);
    varne::set_open_fault_for_tests(std::nullopt);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<FileOutcome::Nothing>(outcome->what));
    EXPECT_EQ(stored_path(folder / "kit.json", false, 0, 0), c.stored);
    FolderState after = folder_state(folder);
    after.erase("kit.json");
    after.erase("loop 2-sound1-osc1.wav");
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace dobrix::files
