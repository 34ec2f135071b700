// Kits and sounds saved with their samples come back with the samples' frames by every road a
// saved file is read: the load dialogs, the kit catalog and the preset steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/testing/dialogs_home.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"

namespace dobrix {
namespace {

namespace fs = std::filesystem;

class SavedSamples : public files::testing::DialogsHome {
 protected:
  // The outcome of a request whose dialog answers `path`.
  std::optional<FileOutcome> answered(const fs::path& path, const std::function<void()>& request) {
    // The answer has to be in place before the request opens its dialog, and the outcome is taken
    // once the file work is no longer busy.
    fake->answer(path);
    request();
    EXPECT_TRUE(files::testing::wait_not_busy());
    return files::take_outcome(*mailbox);
  }

  // One mailbox serves all requests of a test: each request gets this handle, and answered() takes
  // the outcome out of it before the next one starts.
  files::MailboxHandle mailbox = std::make_shared<FileMailbox>();
};

std::shared_ptr<const Sample> round_trip_sample(std::string name, std::string path,
                                                std::size_t frames) {
  // Every frame is 0.5, so the contents can be checked without keeping a copy. The samples differ
  // in length instead: 30, 50 and 70 frames tell which one came back.
  return std::make_shared<const Sample>(std::move(name), std::move(path), 44100.0f,
                                        std::vector<float>(frames, 0.5f));
}

void round_trip_put(Sound& sound, std::size_t osc, std::shared_ptr<const Sample> sample) {
  sound.osc[osc].wave = Wave::Wav;
  sound.osc[osc].sample = std::move(sample);
}

// The frame count of the sample at that oscillator, when its frames are back as saved.
std::size_t round_trip_frames(const Sound& sound, std::size_t osc) {
  const std::shared_ptr<const Sample>& sample = sound.osc[osc].sample;
  // A missing sample and a damaged one both count as 0 frames, so one comparison with the saved
  // length covers presence, contents and length.
  if (!sample) return 0;
  for (const float x : sample->frames) {
    // The tolerance leaves room for rounding in the written file. A single frame further off than
    // 0.0001 makes the whole sample count as lost.
    if (std::abs(x - 0.5f) > 1e-4f) return 0;
  }
  return sample->frames.size();
}

TEST_F(SavedSamples, EveryRoadBackFindsTheFramesBesideTheFile) {
  const fs::path kits_folder = home / "my kits";
  const fs::path sounds_folder = home / "my sounds";
  fs::create_directories(kits_folder);
  fs::create_directories(sounds_folder);
  const fs::path kit_file = kits_folder / "Big Kit-dbk.json";
  const fs::path sound_file = sounds_folder / "Clap-dbz.json";

  // A loose sample and one read from elsewhere; both are written beside the saved file.
  Patch kit = Patch::initial();
  // The three samples cover different names and origins: one without path or extension, one with a
  // path outside the saved folder, and one with an upper-case extension. The path under /elsewhere
  // is not created here, so its frames can come only from what the save writes.
  round_trip_put(kit.sounds[0], 0, round_trip_sample("kick", "", 30));
  round_trip_put(kit.sounds[2], 1, round_trip_sample("snare.wav", "/elsewhere/snare.wav", 50));
  Sound sound = Patch::initial().sounds[4];
  round_trip_put(sound, 3, round_trip_sample("clap.WAV", "", 70));
  std::optional<FileOutcome> saved =
      answered(kit_file, [&] { files::request_save_kit(mailbox, kit); });
  // A finished save leaves the Nothing outcome. Stopping here keeps a failed save from showing up
  // later as a failure of every road.
  ASSERT_TRUE(saved && std::holds_alternative<FileOutcome::Nothing>(saved->what));
  saved = answered(sound_file, [&] { files::request_save_sound(mailbox, 4, sound); });
  ASSERT_TRUE(saved && std::holds_alternative<FileOutcome::Nothing>(saved->what));

  // Each road gives the kit's pads 0 and 2 or the sound, as read back.
  struct Road {
    const char* what;
    std::function<std::optional<Patch>()> kit;
    std::function<std::optional<Sound>()> sound;
  };
  // Each road fills one of the two functions and leaves the other null, and the loop below picks
  // its checks by which one is set. A road returns nullopt when it finds nothing, so the failure
  // is reported under its name.
  const std::vector<Road> roads = {
      {"load kit dialog",
       [&]() -> std::optional<Patch> {
         std::optional<FileOutcome> got =
             answered(kit_file, [&] { files::request_load_kit(mailbox); });
         if (!got || !std::holds_alternative<FileOutcome::Kit>(got->what)) return std::nullopt;
         return std::get<FileOutcome::Kit>(got->what).patch;
       },
       nullptr},
      {"kit catalog pick",
       [&]() -> std::optional<Patch> {
         kits::Store store;
         store.folders = {kits_folder};
         const kits::Built built = kits::build_catalog(store);
         // The catalog is searched and not indexed, so the test does not depend on where the saved
         // kit lands or on what else is listed.
         for (const KitRef& ref : built.catalog->all) {
           const auto& sample = ref.patch->sounds[2].osc[1].sample;
           // The sample went in as "snare.wav" and comes back under a name that starts with
           // "snare-", so the kit is recognised by that prefix.
           if (sample && sample->name.starts_with("snare-")) return *ref.patch;
         }
         return std::nullopt;
       },
       nullptr},
      {"load sound dialog", nullptr,
       [&]() -> std::optional<Sound> {
         // The sound was saved from pad 4 and is asked for on pad 1, so the load does not lean on
         // the pad it came from.
         std::optional<FileOutcome> got =
             answered(sound_file, [&] { files::request_load_sound(mailbox, 1); });
         if (!got || !std::holds_alternative<FileOutcome::Sound>(got->what)) return std::nullopt;
         return std::get<FileOutcome::Sound>(got->what).sound;
       }},
      {"preset step", nullptr,
       [&]() -> std::optional<Sound> {
         if (!folders::add(sounds_folder)) return std::nullopt;
         presets::items(true);
         // Matches on both kind and path, since factory steps stand in the same list.
         for (const presets::Step& step : presets::steps()) {
           if (step.kind == presets::Step::Kind::File && step.path == sound_file)
             return presets::load_step(step);
         }
         return std::nullopt;
       }},
  };
  for (const Road& road : roads) {
    if (road.kit) {
      const std::optional<Patch> back = road.kit();
      ASSERT_TRUE(back) << road.what;
      EXPECT_EQ(round_trip_frames(back->sounds[0], 0), 30u) << road.what;
      EXPECT_EQ(round_trip_frames(back->sounds[2], 1), 50u) << road.what;
    } else {
      const std::optional<Sound> back = road.sound();
      ASSERT_TRUE(back) << road.what;
      EXPECT_EQ(round_trip_frames(*back, 3), 70u) << road.what;
    }
  }
}

}  // namespace
}  // namespace dobrix
